/*
 * Implements the byte cipher declared in the header. Crypt turns the key into code-page bytes,
 * then either chains each input byte into a hexadecimal pair after a seed pair, or walks the pairs
 * back to bytes. The seed comes from the injected source or from a per-thread random engine.
 * Execute only routes Input, Key and Action through Crypt into Output.
 */
#include "support/TKelEncryption.h"

#include <algorithm>
#include <random>

#include "support/StringHelpers.h"
#include "support/SupportError.h"
#include "support/TextCodec.h"

namespace dokarscan::support {

namespace {

std::uint8_t randomSeed() {
    // Each thread seeds its own engine once from std::random_device, so no engine is shared
    // between threads.
    static thread_local std::mt19937 engine{std::random_device{}()};
    return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(engine));
}

// The key as 8-bit characters of the code page.
std::string keyBytes(std::string_view key) {
    // The fallback keeps k.size() above zero for the modulo in Crypt.
    if (key.empty()) key = TKelEncryption::kDefaultKey;
    // A pure ASCII key is used as it is; any byte of 0x80 or above sends the whole key through the
    // code-page encoder.
    bool ascii = std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? std::string(key) : TextCodec().encode(key);
}

int pairValue(std::string_view text, std::size_t at) {
    int hi = HexDigitValue(text[at]);
    int lo = HexDigitValue(text[at + 1]);
    if (hi < 0 || lo < 0)
        throw ConversionError("'" + std::string(text.substr(at, 2)) + "' is not a valid hexadecimal value");
    return hi * 16 + lo;
}

// The low byte of v.
void appendHex(std::string& out, int v) { AppendHexByte(out, static_cast<unsigned char>(v)); }

}  // namespace

TKelEncryption::TKelEncryption(SeedSource seed) : seed_(seed ? std::move(seed) : SeedSource(randomSeed)) {}

void TKelEncryption::Execute() {
    output_ = input_.empty() ? std::string() : Crypt(input_, key_, action_ == TActionType::atEncryption);
}

std::string TKelEncryption::Crypt(std::string_view input, std::string_view key, bool encrypt) const {
    const std::string k = keyBytes(key);
    std::string out;
    if (encrypt) {
        int s = seed_();
        out.reserve(2 + input.size() * 2);
        appendHex(out, s);
        for (std::size_t i = 0; i < input.size(); ++i) {
            int c = static_cast<unsigned char>(input[i]);
            // Example with seed 0x10, input 'A' (65) and key byte 'k' (0x6B): (16 + 65) % 255 = 81
            // = 0x51, xor 0x6B gives 0x3A, so the output is "103A".
            s = ((s + c) % 255) ^ static_cast<unsigned char>(k[i % k.size()]);
            appendHex(out, s);
        }
        return out;
    }
    // A trailing odd digit is ignored; the seed pair must be followed by at least one more.
    std::size_t pairs = input.size() / 2;
    if (pairs < 2) throw ConversionError("'" + std::string(input) + "' is too short to be a cipher text");
    int prev = pairValue(input, 0);
    out.reserve(pairs - 1);
    for (std::size_t p = 1; p < pairs; ++p) {
        int v = pairValue(input, p * 2);
        int d = v ^ static_cast<unsigned char>(k[(p - 1) % k.size()]);
        // Undoes the modulo: for "103A" with key byte 0x6B, prev is 16 and d = 0x3A xor 0x6B = 81;
        // since 16 < 81 the byte is 65.
        int plain = prev < d ? d - prev : d + 255 - prev;
        out += static_cast<char>(plain & 0xFF);
        prev = v;
    }
    return out;
}

}  // namespace dokarscan::support
