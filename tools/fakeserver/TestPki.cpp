/*
 * Generates an RSA certificate authority and a server certificate that it signs, using OpenSSL,
 * then writes both certificates and the server key as PEM files. Unique-pointer deleters own each
 * OpenSSL object and each open file, so every throw from check releases them. newCert fills in the
 * serial, validity, subject, issuer and extensions, then signs with the issuer's key, or for the
 * authority with its own key.
 */
#include "TestPki.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace dokarscan::fakeserver {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
struct FileClose {
    void operator()(FILE* f) const { std::fclose(f); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;
using FilePtr = std::unique_ptr<FILE, FileClose>;

// Turns any failed OpenSSL step into std::runtime_error naming the step, e.g. "test certificate:
// signing failed".
void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what + " failed");
}

KeyPtr newKey() {
    // Makes a 2048-bit RSA key; a null result means generation failed.
    KeyPtr key(EVP_RSA_gen(2048));
    check(key != nullptr, "key generation");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context carries both issuer and subject. Value "keyid" of the authority key identifier
    // is taken from the issuer, which is why the authority gets a subject key identifier.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "certificate extension");
    // X509_add_ext stores its own copy, so the local extension is freed here.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

CertPtr newCert(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey, bool isCa) {
    CertPtr cert(X509_new());
    check(cert != nullptr, "certificate allocation");
    // Version value 2 means X.509 v3, which the extensions need.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the 128-bit serial positive when it is read as a DER integer.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Valid from one hour ago, so a slightly slow clock still accepts it, until three days ahead:
    // 3*24*3600 = 259200 seconds.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3 * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("TW"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("dokarscan tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    // With no issuer the certificate is its own signer, so the issuer name equals the subject
    // name.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (isCa) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid");
    }
    // Signs with the issuer's key when one is given, else with the certificate's own key.
    check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing");
    return cert;
}

FilePtr openForWrite(const std::filesystem::path& file) {
    FilePtr f(std::fopen(file.c_str(), "wb"));
    if (!f) throw std::runtime_error("test certificate: cannot write " + file.string());
    return f;
}

}  // namespace

TestPki TestPki::create(const std::filesystem::path& folder, const std::string& commonName) {
    std::filesystem::create_directories(folder);
    KeyPtr caKey = newKey();
    CertPtr ca = newCert(caKey.get(), commonName, nullptr, nullptr, true);
    KeyPtr serverKey = newKey();
    CertPtr server = newCert(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), false);

    TestPki pki;
    pki.caCert = folder / "ca.pem";
    pki.serverCert = folder / "server.pem";
    pki.serverKey = folder / "server.key";
    {
        auto f = openForWrite(pki.caCert);
        check(PEM_write_X509(f.get(), ca.get()) == 1, "writing the authority");
    }
    {
        auto f = openForWrite(pki.serverCert);
        check(PEM_write_X509(f.get(), server.get()) == 1, "writing the server certificate");
    }
    {
        auto f = openForWrite(pki.serverKey);
        check(PEM_write_PrivateKey(f.get(), serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
              "writing the server key");
    }
    return pki;
}

}  // namespace dokarscan::fakeserver
