/*
 * Keeps the control's properties and its server session in step: the sync copies the page values
 * in before a request, and keepSessionOutcome copies the result back afterwards.
 */
#include "control/properties/SessionSync.h"

namespace dokarscan::control {

ServerSession& syncServerSession(ControlState& s) {
    ServerSession& se = s.session;
    se.url = s.props.url;
    se.rewrite = s.props.rewrite;
    se.workNo = s.props.workNo;
    se.textKey = s.props.textKey;
    se.client.setCookieOrigin(s.props.url);
    return se;
}

bool keepSessionOutcome(ControlState& s, bool ok) {
    s.lastError = s.session.lastError;
    s.replyMemo = s.session.memo.text();
    return ok;
}

}  // namespace dokarscan::control
