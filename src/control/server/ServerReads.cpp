/*
 * Fetches the start-up data the control needs from its server: the server time, the sample form
 * list and seven numbered tables. Every call goes through getText, which sends a GET under the
 * DOKARC01 service root, keeps the reply in session.memo and applies CheckReply, so a failure
 * leaves its reason in session.lastError. ReadStartupServerData runs these steps in order and
 * stops at the first failure. The time is read first, so the encrypted checktime in LoadTable
 * comes from the server clock and not the local time.
 */
#include "control/server/ServerReads.h"

#include "control/server/ReplyConventions.h"
#include "support/CommaText.h"
#include "support/FormatMsg.h"
#include "support/HttpEncoding.h"
#include "support/LocalSettings.h"
#include "support/MessageLookup.h"
#include "support/StringHelpers.h"
#include "support/TextCipher.h"

namespace dokarscan::control {

namespace {

constexpr const char* kServiceRoot = "service/dokarc/DOKARC01/";

bool getText(ServerSession& s, const std::string& service, const support::HttpFields& query) {
    s.client.setCookieOrigin(s.url);  // the cookie lines belong to the control's own server
    const bool ok = support::HttpGetText(s.client, s.url + kServiceRoot + service, query, s.rewrite, s.memo);
    return CheckReply(ok, s.memo, s.lastError) == ReplyStatus::Success;
}

}  // namespace

std::string ServerSession::cipherKey() const {
    // Uses the session's own key when one was copied in; otherwise it uses the key from the local
    // settings.
    return textKey.empty() ? support::LocalSettings::current().textKey : textKey;
}

bool GetServerTime(ServerSession& session) {
    if (!getText(session, "servertimeforocx", {})) return false;
    const std::string stamp = session.memo.line(1);
    if (!session.clock.set(stamp)) {
        session.lastError = support::GetMsg("錯誤原因:") + support::GetMsg("伺服器時間格式錯誤(應為yyyymmddhhmmss):") +
                            " \"" + support::PrintableLine(stamp, 40) + "\"";
        return false;
    }
    return true;
}

bool GetServerSampleList(ServerSession& session, std::vector<std::string>& sampleFormIds) {
    if (!getText(session, "serversampleforocx", {{"work_no", session.workNo}})) return false;
    sampleFormIds = support::SplitCommaText(session.memo.line(1));
    return true;
}

bool LoadTable(ServerSession& session, int mode, ServerTable& table) {
    const std::string& columns = ServerTables::columnsFor(mode);
    const std::string key = session.cipherKey();
    const support::HttpFields query = {
        {"checktime", support::EncryptText("E", session.clock.now(), key)},
        {"mode", std::to_string(mode)},
        {"col", support::EncryptText("E", columns, key)},
        {"work_no", session.workNo},
    };
    // The time and the column list are both encrypted with the same key, so textKey must be synced
    // into the session before this call.
    if (!getText(session, "tables", query)) return false;

    // Fields beyond the columns are never read: a lookup takes field i of column i.
    StoreTableRows(columns, session.memo.lines(), table);
    return true;
}

bool LoadDocInfoTable(ServerSession& s, ServerTables& t) { return LoadTable(s, 1, t.docInf); }
bool LoadDependencyTable(ServerSession& s, ServerTables& t) { return LoadTable(s, 2, t.dmFormInf); }
bool LoadFormInfoTable(ServerSession& s, ServerTables& t) { return LoadTable(s, 3, t.formInf); }
bool LoadCheckRuleTable(ServerSession& s, ServerTables& t) { return LoadTable(s, 4, t.checkRuleInf); }
bool LoadMemoTable(ServerSession& s, ServerTables& t) { return LoadTable(s, 5, t.memoInf); }
bool LoadWorkParameterTable(ServerSession& s, ServerTables& t) { return LoadTable(s, 6, t.workInf); }
bool LoadLatestFormTable(ServerSession& s, ServerTables& t) { return LoadTable(s, 7, t.latestFormInf); }

const char* TableLoadFailure(int mode) {
    static const char* const messages[] = {
        "取文件資訊時,網路發生錯誤!!",
        "取相依互斥資訊時,網路發生錯誤!!",
        "取表單資訊時,網路發生錯誤!!",
        "取檢核規則資訊時,網路發生錯誤!!",
        "取常用片語資訊時,網路發生錯誤!!",
        "取系統參數資訊時,網路發生錯誤!!",
        "取最新版FORMID參數資訊時,網路發生錯誤!!",
    };
    // Modes outside the range get an empty text. Inside it, mode 1 maps to the first message, so
    // the list must stay in mode order.
    if (mode < ServerTables::kFirstMode || mode > ServerTables::kLastMode) return "";
    return messages[mode - 1];
}

bool ReadStartupServerData(ServerSession& session, ServerTables& tables, std::vector<std::string>& sampleFormIds,
                           bool templateMode, std::string& failureMessage) {
    // Each failure message is the looked-up prefix followed by the session's lastError, for
    // example a table's network-error text plus the refusal reason.
    auto fail = [&](const char* message) {
        failureMessage = support::GetMsg(message) + session.lastError;
        return false;
    };
    if (!GetServerTime(session)) return fail(kServerTimeFailure);
    // The sample form list is read only in template mode.
    if (templateMode && !GetServerSampleList(session, sampleFormIds)) return fail(kSampleListFailure);
    for (int mode = ServerTables::kFirstMode; mode <= ServerTables::kLastMode; ++mode)
        if (!LoadTable(session, mode, tables.byMode(mode))) return fail(TableLoadFailure(mode));
    return true;
}

}  // namespace dokarscan::control
