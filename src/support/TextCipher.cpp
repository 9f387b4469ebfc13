/*
 * Wraps TKelEncryption for text: encrypting base64-encodes the text before the cipher runs, and
 * decrypting base64-decodes the cipher's output. Callers pass and get plain text either way.
 */
#include "support/TextCipher.h"

#include <stdexcept>

#include "support/Base64.h"

namespace dokarscan::support {

std::string EncryptText(std::string_view direction, std::string_view text, std::string_view key,
                        TKelEncryption::SeedSource seed) {
    // A new cipher for each call, so no key or input carries over between calls; the seed source
    // goes to it, empty by default.
    TKelEncryption cipher(std::move(seed));
    cipher.SetKey(std::string(key));
    if (direction == "E") {
        cipher.SetInput(Base64EncodeText(text, "UTF-8"));
        cipher.SetAction(TActionType::atEncryption);
        cipher.Execute();
        return cipher.Output();
    }
    if (direction == "D") {
        cipher.SetInput(std::string(text));
        cipher.SetAction(TActionType::atDecryption);
        cipher.Execute();
        return Base64DecodeText(cipher.Output(), "UTF-8");
    }
    // Directions match exactly and with case: "e" or "" ends here.
    throw std::invalid_argument("unknown cipher direction \"" + std::string(direction) + "\" (E or D)");
}

}  // namespace dokarscan::support
