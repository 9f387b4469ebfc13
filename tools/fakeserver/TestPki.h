#pragma once

#include <filesystem>
#include <string>

namespace dokarscan::fakeserver {

// A throw-away certificate authority and a server certificate it signed, written
// as PEM files into a folder. The server certificate names 127.0.0.1 and
// "localhost", so loopback servers pass host name checks.
struct TestPki {
    std::filesystem::path caCert;      // PEM certificate of the authority
    std::filesystem::path serverCert;  // PEM certificate of the server
    std::filesystem::path serverKey;   // PEM private key of the server (unencrypted)

    // Makes a new authority and server certificate under `folder` (created when
    // missing). `commonName` names the authority, so that two sets differ.
    static TestPki create(const std::filesystem::path& folder, const std::string& commonName = "dokarscan test CA");
};

}  // namespace dokarscan::fakeserver
