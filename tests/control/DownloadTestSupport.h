#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FakeServer.h"
#include "LoopbackServerFixture.h"
#include "control/server/ServerSession.h"
#include "services/DownloadServices.h"
#include "services/UploadServices.h"
#include "support/FtpTransfer.h"
#include "support/LocalSettings.h"
#include "support/MessageLookup.h"
#include "testsupport/Patience.h"
#include "testsupport/TempDir.h"
#include "testsupport/VsftpdServer.h"

namespace dokarscan::test {

using Entries = std::vector<fakeserver::DownloadBackOffice::Entry>;

// List file bytes as the server sends them: CR LF after every line.
inline std::string listBytes(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// Page bytes that differ from page to page after the first 1024 bytes.
inline std::string pageBytes(const std::string& tag) {
    std::string bytes(1024, 'H');
    for (int i = 0; i < 40; ++i) bytes += tag;
    return bytes;
}

// The fixture case: document 10000001 with two pages, one unclassified page
// ("Attach" in the lists, copies 1, 1, 2 for 10000001, Attach, 10000003),
// document 10000003 with one page, one attachment and the old-case marks.
inline Entries fixtureCaseFiles() {
    return {
        {"001_10000001011112A.tif", pageBytes("p1")},
        {"002_10000001021112A.tif", pageBytes("p2")},
        {"003_10000002011112A.tif", pageBytes("p3")},
        {"004_10000003011112A.tif", pageBytes("p4")},
        {"Context.dat", listBytes({"001_10000001011112A.tif", "002_10000001021112A.tif", "003_10000002011112A.tif",
                                   "004_10000003011112A.tif"})},
        {"DocDir.dat", listBytes({"10000001", "10000001", "Attach", "10000003"})},
        {"CaseDocNo.dat", listBytes({"10000001", "Attach", "10000003"})},
        {"CaseDocNo_Copies.dat", listBytes({"1", "1", "2"})},
        {"AttContext.dat", listBytes({"%E5%90%88%E7%B4%84.pdf"})},
        {"%E5%90%88%E7%B4%84.pdf", "%PDF-1.4 contract"},
        {"UseCase.ini", "[10000003]\r\nFROM_CASEID=B000000000000001\r\nTO_CASEID=\r\n"},
        {"FormCode_Name.dat", "\xEF\xBB\xBF" + listBytes({"10000001011112A_APPLY01", "10000001021112A_APPLY02",
                                                          "10000002011112A_IDCOPY", "10000003011112A_INCOME"})},
    };
}

// The loopback back office with an FTP(S) server to send cases over when a
// test starts one.
class DownloadServerTest : public LoopbackServerTest {
protected:
    void SetUp() override {
        startServer();
        std::filesystem::create_directories(dir_ / "data");
        session_.client.setCookieOrigin(session_.url);
        support::FtpSocketTimeout = kPatience;
    }
    void TearDown() override {
        support::FtpDisconnect();
        support::FtpLogMemo = nullptr;
        vsftpd_.reset();
        support::LocalSettings::setCurrent(support::LocalSettings{});
    }

    fakeserver::DownloadBackOffice& office() { return fakeserver::DownloadBackOffice::of(*server_); }
    fakeserver::UploadBackOffice& intake() { return fakeserver::UploadBackOffice::of(*server_); }

    // Starts vsftpd and lets the transfer information send cases over it,
    // from the remote folder "/cases/MTG01", logging in as `user`. False when
    // vsftpd cannot run here.
    bool startFtp(VsftpdServer::Mode mode, const std::string& user = VsftpdServer::user()) {
        if (!VsftpdServer::unavailableReason().empty()) return false;
        VsftpdServer::Options o;
        o.mode = mode;
        o.certFile = pki_.serverCert;
        o.keyFile = pki_.serverKey;
        vsftpd_ = std::make_unique<VsftpdServer>(o);
        vsftpd_->start();
        fakeserver::UploadBackOffice::FtpTarget target;
        target.scheme = mode == VsftpdServer::Mode::ImplicitTls ? "ftps" : "ftp";
        target.port = vsftpd_->port();
        target.user = user;
        target.password = "pw";
        target.imageRoot = "/cases";
        target.localRoot = vsftpd_->root();
        intake().sendOverFtp(target);
        return true;
    }
    void putFtpCase(const std::string& caseNo, const std::string& archive) {
        vsftpd_->putFile("cases/MTG01/" + caseNo + ".zip", archive);
    }

    std::unique_ptr<VsftpdServer> vsftpd_;
};

// Every path below `root` (links not followed), relative, sorted.
inline std::vector<std::string> treeOf(const std::filesystem::path& root) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!std::filesystem::exists(root, ec)) return out;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        out.push_back(it->path().lexically_relative(root).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace dokarscan::test
