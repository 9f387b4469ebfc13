/*
 * Gives case-transfer tests a transfer run against a fake back office on loopback.
 * RecordingUploadUi answers the transfer's window queries by reading the case store's list files,
 * and it records events, busy texts and log lines. RecordingChecks passes every case except those
 * in its failing set and records each call. UploaderFixture starts the server, points the session
 * and FTP timeouts at it, and fills the control properties. Each run() then builds a fresh
 * CaseUploader over env() and clicks transfer.
 */
#pragma once

#include <map>
#include <memory>

#include "FakeServer.h"
#include "ServiceRegistry.h"
#include "UploadFixture.h"
#include "control/properties/ControlProperties.h"
#include "control/server/ServerParameters.h"
#include "control/server/ServerSession.h"
#include "control/transfer/CaseUploader.h"
#include "control/transfer/UploadFolder.h"
#include "services/UploadServices.h"
#include "support/FtpTransfer.h"
#include "support/MessageLookup.h"
#include "testsupport/Patience.h"

namespace dokarscan::control::test {

// The form's window as the transfer sees it, drawn from the case store the way
// the tree draws it, and recording what the transfer does to it.
class RecordingUploadUi : public UploadUi {
public:
    explicit RecordingUploadUi(const CaseStore& store) : store_(store) {}

    void prepareForTransfer() override { events.push_back("prepare"); }
    // Returns false as soon as any listed case name contains the text GetMsg gives for 未配號.
    bool hasNoUnassignedCase() const override {
        for (const auto& c : cases())
            if (c.find(support::GetMsg("未配號")) != std::string::npos) return false;
        return true;
    }
    bool hasNoUnclassifiedDoc() const override {
        // Reads the context list kept under an empty document name; any entry there for any case
        // makes the answer false.
        for (const auto& c : cases())
            if (!store_.readList(store_.contextFile(c, "")).empty()) return false;
        return true;
    }
    std::vector<CaseNode> caseNodes() const override {
        std::vector<CaseNode> nodes;
        // Labels each node as case number, a dash and the page total over all its documents, so
        // documents of 1, 2 and 1 pages give case C the label C-4.
        for (const auto& c : cases()) {
            int pages = 0;
            for (const auto& d : store_.readList(store_.caseDocNoFile(c)))
                pages += static_cast<int>(store_.readList(store_.contextFile(c, d)).size());
            nodes.push_back({c + "-" + std::to_string(pages)});
        }
        return nodes;
    }
    void showBusy(bool on, const std::string& text) override {
        // busy mirrors the latest call, but text is kept only when the panel is turned on.
        busy = on;
        if (on) busyTexts.push_back(text);
    }
    void refreshCaseList() override { events.push_back("refresh"); }
    void fireClosePage() override { events.push_back("closePage"); }
    void log(const support::LogText& text) override { logLines.push_back(text.text()); }

    std::vector<std::string> events;
    std::vector<std::string> busyTexts;
    std::vector<std::string> logLines;
    bool busy = false;

private:
    // Reads the case list on every query, so the answers follow whatever the test or the transfer
    // writes to the store.
    std::vector<std::string> cases() const { return store_.readList(store_.caseListFile()); }
    const CaseStore& store_;
};

// Case checks that fail the cases named in `failing` and record their calls.
class RecordingChecks : public CaseChecks {
public:
    bool CheckUploadAnchors(const std::string& caseNo) override {
        anchors.push_back(caseNo);
        // Anchors always pass, so only CheckCaseBeforeUpload and the failing set decide a refusal.
        return true;
    }
    bool CheckCaseBeforeUpload(const std::string& caseNo) override {
        checked.push_back(caseNo);
        return failing.count(caseNo) == 0;
    }
    // Returns the same single reason whatever was checked.
    std::vector<std::string> CollectAllCheckReasons() override { return {"C2: 缺少文件"}; }
    void recordRefusal(const std::string& caseNo, const std::string& reason) override {
        refusals.emplace_back(caseNo, reason);
    }

    std::set<std::string> failing;
    std::vector<std::string> anchors, checked;
    std::vector<std::pair<std::string, std::string>> refusals;
};

// A store of cases, the demo back office on loopback, and a transfer wired to both.
class UploaderFixture : public UploadFixture {
protected:
    UploaderFixture() {
        fakeserver::ServiceRegistry::installAll(server, {});
        // The server must be started before its baseUrl is read for the session URL.
        server.start();
        session.url = server.baseUrl() + "/";
        session.workNo = "W1";
        // The HTTP client and the FTP global both wait kPatience, so a stalled exchange fails the
        // test instead of hanging it.
        session.client.socketTimeout = dokarscan::test::kPatience;
        props.mode = "NSCAN";
        props.workNo = "W1";
        props.userUnit = "U1";
        props.data = "案件資料 A&B=1";
        props.verify = "VERIFY01";
        support::FtpSocketTimeout = dokarscan::test::kPatience;
    }
    ~UploaderFixture() override {
        // Disconnects the FTP connection and clears the global log memo, so neither carries into
        // the next test.
        support::FtpDisconnect();
        support::FtpLogMemo = nullptr;
    }

    fakeserver::UploadBackOffice& office() { return fakeserver::UploadBackOffice::of(server); }

    // A case of three documents: a divider page, two pages of A, one of B.
    void makeCase(const std::string& caseNo) {
        addCase(caseNo);
        makeDoc(caseNo, "V0000001", {"001_V0000001010001A.tif"});
        makeDoc(caseNo, "A0000001", {"001_A0000001011112A.tif", "002_A0000001011112A.tif"});
        makeDoc(caseNo, "B0000001", {"001_B0000001011112A.tif"});
    }

    bool caseKept(const std::string& caseNo) {
        const Lines cases = lines(root / "CaseList.dat");
        // Needs both the folder and the list entry, and caseGone needs both to be absent, so a
        // half-removed case satisfies neither.
        return fs::exists(caseDir(caseNo)) && std::find(cases.begin(), cases.end(), caseNo) != cases.end();
    }
    bool caseGone(const std::string& caseNo) {
        const Lines cases = lines(root / "CaseList.dat");
        return !fs::exists(caseDir(caseNo)) && std::find(cases.begin(), cases.end(), caseNo) == cases.end();
    }

    // Requests made to a service path.
    std::vector<fakeserver::RecordedRequest> requestsTo(const std::string& service) const {
        std::vector<fakeserver::RecordedRequest> found;
        // Matches the exact path under /service/dokarc/ and keeps the server's request order.
        for (const auto& r : server.requests())
            if (r.path == "/service/dokarc/" + service) found.push_back(r);
        return found;
    }

    // Entry names of archive bytes.
    Lines entriesOf(const std::string& archiveBytes) {
        // Uses one fixed file name, so each call overwrites the archive written before it.
        const fs::path file = tmp.path() / "received.zip";
        dokarscan::test::writeFileBytes(file, archiveBytes);
        return UploadFolder::archiveEntryNames(file);
    }

    CaseUploader::RunResult run() {
        // Each call builds a new uploader from a fresh environment, so runs share only the
        // fixture's members.
        CaseUploader uploader(env(), ui, prompts, checks);
        return uploader.TransBtnClick();
    }
    UploadEnvironment env() {
        // The aggregate fields are positional, so this order must follow UploadEnvironment's
        // declaration.
        return UploadEnvironment{session,    props,   params, tables,          store,  lookup,
                                 customDocs, useCase, docs,   lastInitFormIds, ftpLog, infoLoaded};
    }

    fakeserver::FakeServer server;
    ServerSession session;
    ControlProperties props;
    ServerParameters params;
    Lines lastInitFormIds;
    support::ReplyMemo ftpLog;
    bool infoLoaded = true;
    RecordingUploadUi ui{store};
    platform::ui::ScriptedPromptService prompts;
    RecordingChecks checks;
};

}  // namespace dokarscan::control::test
