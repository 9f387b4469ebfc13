/*
 * Posts a print-log record (data, verify and case number) to the server's print-log service and
 * reports whether CheckReply judged the reply a success.
 */
#include "control/server/PrintLog.h"

#include "control/server/ReplyConventions.h"
#include "control/server/ServerSession.h"
#include "support/HttpClient.h"

namespace dokarscan::control {

bool PostPrintLog(ServerSession& session, const std::string& data, const std::string& verify,
                  const std::string& caseNo) {
    const support::HttpFields fields = {{"data", data}, {"verify", verify}, {"case_no", caseNo}};
    // Cleared so that CheckReply sees only this request's reply.
    session.memo.clear();
    const bool sent =
        support::HttpPostForm(session.client, session.url + kPrintLogService, fields, session.rewrite, session.memo);
    ReplyRules rules;
    rules.anyFirstLineButOneSucceeds = true;
    // On failure, CheckReply leaves its message in session.lastError.
    return CheckReply(sent, session.memo, session.lastError, rules) == ReplyStatus::Success;
}

}  // namespace dokarscan::control
