/*
 * Sets the TLS rules of a curl transfer and, when a log is given, reports the server certificate
 * through it. setUpContext runs on the OpenSSL context before the handshake, adds the `ca_file`
 * authorities and stores the log pointer in the context; verifyAndLog finds that pointer again
 * through the SSL object of each certificate check.
 */
#include "support/HttpTls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <string>

#include "support/LocalSettings.h"

namespace dokarscan::support {

namespace {

int logIndex() {
    // Allocated once per process on first use, so every context keeps the log under the same
    // index.
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

std::string nameField(X509_NAME* name, int nid) {
    int pos = X509_NAME_get_index_by_NID(name, nid, -1);
    // Only the first entry of that kind is read; a missing entry or a failed UTF-8 conversion
    // gives an empty text, e.g. "C=" with nothing after it.
    if (pos < 0) return {};
    ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, pos));
    unsigned char* utf8 = nullptr;
    int n = ASN1_STRING_to_UTF8(&utf8, data);
    if (n < 0) return {};
    std::string out(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(n));
    OPENSSL_free(utf8);
    return out;
}

std::string describe(X509_NAME* name) {
    return "CN=" + nameField(name, NID_commonName) + ", C=" + nameField(name, NID_countryName) +
           ", O=" + nameField(name, NID_organizationName) + ", L=" + nameField(name, NID_localityName);
}

// Logs the server's own certificate and the verdict; never changes the verdict.
int verifyAndLog(int preverified, X509_STORE_CTX* store) {
    // OpenSSL calls this for every certificate of the chain; depth 0 is the server's own, so
    // issuers are not logged.
    if (X509_STORE_CTX_get_error_depth(store) != 0) return preverified;
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* log = ssl ? static_cast<const TlsLogFn*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), logIndex())) : nullptr;
    if (!log || !*log) return preverified;
    X509* cert = X509_STORE_CTX_get_current_cert(store);
    (*log)("Certificate received");
    if (cert) {
        (*log)("Issuer: " + describe(X509_get_issuer_name(cert)));
        (*log)("Subject: " + describe(X509_get_subject_name(cert)));
    }
    if (preverified) {
        (*log)("Certificate is OK");
    } else {
        (*log)("Warning: certificate is not valid!");
        (*log)(X509_verify_cert_error_string(X509_STORE_CTX_get_error(store)));
    }
    return preverified;
}

CURLcode setUpContext(CURL*, void* sslCtx, void* userData) {
    auto* ctx = static_cast<SSL_CTX*>(sslCtx);
    const std::string caFile = LocalSettings::current().caFile;
    if (!caFile.empty()) {
        // Added to the authorities curl already loaded from the system store.
        if (X509_STORE_load_file(SSL_CTX_get_cert_store(ctx), caFile.c_str()) != 1) {
            // Empties the thread's OpenSSL error queue so the failed load does not show in later
            // OpenSSL calls; the error code ends the transfer.
            ERR_clear_error();
            return CURLE_SSL_CACERT_BADFILE;
        }
    }
    if (userData) {
        SSL_CTX_set_ex_data(ctx, logIndex(), userData);
        // The verify mode curl set is kept and only the callback is added; without a log none is
        // installed.
        SSL_CTX_set_verify(ctx, SSL_CTX_get_verify_mode(ctx), verifyAndLog);
    }
    return CURLE_OK;
}

}  // namespace

void applyTlsSettings(CURL* curl, const TlsLogFn* log) {
    // This sets the lowest version allowed; later ones stay open.
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, setUpContext);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, const_cast<TlsLogFn*>(log));
}

}  // namespace dokarscan::support
