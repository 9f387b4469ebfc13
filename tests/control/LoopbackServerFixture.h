#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeServer.h"
#include "ServiceRegistry.h"
#include "TestPki.h"
#include "control/server/ServerSession.h"
#include "support/LocalSettings.h"
#include "support/MessageLookup.h"
#include "testsupport/TempDir.h"

namespace dokarscan::test {

// The demo back office on loopback HTTPS with the fixtures of
// tools/fakeserver/data, trusted through a test authority; a data root of
// its own in a temporary folder.
class LoopbackServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pkiDir_ = new TempDir;
        pki_ = fakeserver::TestPki::create(pkiDir_->path());
    }
    static void TearDownTestSuite() {
        delete pkiDir_;
        pkiDir_ = nullptr;
    }

    // Clears the message table, points the local settings at the test's data
    // folder (trusting the test authority), starts the server and fills the
    // session with its address, work number and cookie line.
    void startServer() {
        support::MsgFile.clear();
        support::LocalSettings settings;
        settings.dataRoot = dir_ / "data";
        settings.caFile = pki_.caCert.string();
        support::LocalSettings::setCurrent(settings);

        fakeserver::FakeServer::Options options;
        options.dataDir = DOKARSCAN_FAKESERVER_DATA;
        options.certFile = pki_.serverCert;
        options.keyFile = pki_.serverKey;
        server_ = std::make_unique<fakeserver::FakeServer>(options);
        fakeserver::ServiceRegistry::installAll(*server_, options.dataDir);
        server_->start();

        session_.url = server_->baseUrl() + "/";
        session_.workNo = "MTG01";
        session_.rewrite = "JSESSIONID=abc";
    }

    std::vector<fakeserver::RecordedRequest> requestsTo(const std::string& path) const {
        std::vector<fakeserver::RecordedRequest> out;
        for (const auto& r : server_->requests())
            if (r.path == path) out.push_back(r);
        return out;
    }

    static inline TempDir* pkiDir_ = nullptr;
    static inline fakeserver::TestPki pki_;
    TempDir dir_;
    std::unique_ptr<fakeserver::FakeServer> server_;
    control::ServerSession session_;
};

}  // namespace dokarscan::test
