// Cipher text and base64 from the server: decrypted and decoded, or refused.
#include <exception>

#include "FuzzInput.h"
#include "support/Base64.h"
#include "support/TextCipher.h"

using namespace dokarscan::support;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::asText(data, size);
    try {
        (void)EncryptText("D", text, "kelq");
    } catch (const std::exception&) {
    }
    try {
        (void)Base64DecodeBytes(text);
        (void)Base64DecodeText(text, "UTF-8");
    } catch (const std::exception&) {
    }
    return 0;
}
