/*
 * Checks the Base64 helpers and the TKelEncryption text cipher. Base64 is tested for line
 * breaking, lenient decoding and conversion through a named code page. The cipher is tested
 * against known-answer vectors read from a tab-separated data file, and for how deciphering treats
 * empty, malformed and wrongly keyed input. Fixed seeds given through a SeedSource make
 * enciphering repeatable, while the default seed is expected to vary between calls.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "support/Base64.h"
#include "support/LocalSettings.h"
#include "support/SupportError.h"
#include "support/TKelEncryption.h"
#include "support/TextCipher.h"
#include "testsupport/TempDir.h"

using namespace dokarscan::support;
using namespace dokarscan::test;

namespace {

// Turns pairs of hex digits into bytes, so a six-digit field gives three bytes; a lone trailing
// digit is dropped, and the field "-" stands for an empty string.
std::string unhex(const std::string& hex) {
    if (hex == "-") return {};
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

struct Vector {
    std::string kind, key;
    int seed = 0;
    std::string a, b, c;  // bytes: input, cipher, deciphered; text: text, base64, cipher
};

// The vectors made once by tests/data/cipher/make_vectors.py from the cipher's rules.
std::vector<Vector> loadVectors() {
    // Each line holds tab-separated kind, key, seed and three data fields; blank lines and lines
    // starting with # are skipped.
    std::ifstream in(testDataPath("cipher/vectors.txt"));
    std::vector<Vector> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Vector v;
        std::string key, seed, a, b, c;
        std::getline(fields, v.kind, '\t');
        std::getline(fields, key, '\t');
        std::getline(fields, seed, '\t');
        std::getline(fields, a, '\t');
        std::getline(fields, b, '\t');
        std::getline(fields, c, '\t');
        v.key = unhex(key);
        v.seed = std::stoi(seed);
        v.a = unhex(a);
        // Cipher fields stay as written, since the cipher's output is hex text; every other field
        // is unhexed. For bytes vectors the cipher is field b, for text vectors it is field c.
        v.b = v.kind == "bytes" ? b : unhex(b);
        v.c = v.kind == "bytes" ? unhex(c) : c;
        out.push_back(v);
    }
    return out;
}

// A SeedSource that returns the same low byte of s on every call, so enciphering gives one fixed
// output.
TKelEncryption::SeedSource fixedSeed(int s) {
    return [s] { return static_cast<std::uint8_t>(s); };
}

}  // namespace

TEST(Base64, LinesOf76CharactersEndWithCrLf) {
    EXPECT_EQ(Base64EncodeBytes(""), "");
    EXPECT_EQ(Base64EncodeBytes("f"), "Zg==");
    EXPECT_EQ(Base64EncodeBytes("fo"), "Zm8=");
    EXPECT_EQ(Base64EncodeBytes("foo"), "Zm9v");
    // 54 bytes make 72 characters, under one line, so no break.
    EXPECT_EQ(Base64EncodeBytes(std::string(54, 'a')).size(), 72u);
    EXPECT_EQ(Base64EncodeBytes(std::string(54, 'a')).find("\r\n"), std::string::npos);
    // 56 bytes fill 76 characters with the padding: the line break follows.
    std::string b56 = Base64EncodeBytes(std::string(56, 'a'));
    EXPECT_EQ(b56.size(), 78u);
    EXPECT_EQ(b56.substr(72), "YWE=\r\n");
    // 57 bytes are exactly 19 groups, 76 characters, and end with a break too.
    std::string b57 = Base64EncodeBytes(std::string(57, 'a'));
    EXPECT_EQ(b57.size(), 78u);
    EXPECT_EQ(b57.substr(76), "\r\n");
    // 58 bytes spill one byte into a second line, which ends without a break.
    std::string b58 = Base64EncodeBytes(std::string(58, 'a'));
    EXPECT_EQ(b58.substr(76, 2), "\r\n");
    EXPECT_EQ(b58.substr(78), "YQ==");
    // 114 bytes fill two lines: 152 characters plus two breaks, the first at 76.
    std::string b114 = Base64EncodeBytes(std::string(114, 'a'));
    EXPECT_EQ(b114.size(), 156u);
    EXPECT_EQ(b114.substr(154), "\r\n");
    EXPECT_EQ(b114.find("\r\n"), 76u);
}

// Decoding skips every character outside the Base64 alphabet, such as line breaks, spaces,
// punctuation and high bytes.
TEST(Base64, DecodingDropsStrayCharacters) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    std::string b64 = Base64EncodeBytes(bytes);
    EXPECT_EQ(Base64DecodeBytes(b64), bytes);
    EXPECT_EQ(Base64DecodeBytes("Zm9v\r\nYm Fy\t!*~\x80\xff"), "foobar");
    EXPECT_EQ(Base64DecodeBytes("Zm8="), "fo");
    EXPECT_EQ(Base64DecodeBytes("Zg=="), "f");
    EXPECT_EQ(Base64DecodeBytes("Zg==Zm8="), "ffo");  // a filled group ends only itself
    EXPECT_EQ(Base64DecodeBytes("Zm9"), "fo");        // an unfilled last group still counts
    // One leftover character carries only 6 bits, too few for a byte, so it yields nothing.
    EXPECT_EQ(Base64DecodeBytes("Z"), "");
    EXPECT_EQ(Base64DecodeBytes("===="), "");
    EXPECT_EQ(Base64DecodeBytes(""), "");
    EXPECT_EQ(Base64DecodeBytes("not base64 at all?"), Base64DecodeBytes("notbase64atall"));
}

TEST(Base64, StreamsAndTextEncodings) {
    std::istringstream in(std::string(100, 'z'));
    std::ostringstream out;
    Base64EncodeStream(in, out);
    EXPECT_EQ(out.str(), Base64EncodeBytes(std::string(100, 'z')));
    std::istringstream back(out.str());
    std::ostringstream plain;
    Base64DecodeStream(back, plain);
    EXPECT_EQ(plain.str(), std::string(100, 'z'));

    // Text is converted to the named code page before encoding and back after decoding; the
    // expected values are built from the raw bytes.
    EXPECT_EQ(Base64EncodeText("中文"), Base64EncodeBytes("\xE4\xB8\xAD\xE6\x96\x87"));
    EXPECT_EQ(Base64EncodeText("中文", "CP950"), Base64EncodeBytes("\xA4\xA4\xA4\xE5"));
    EXPECT_EQ(Base64DecodeText(Base64EncodeBytes("\xA4\xA4\xA4\xE5"), "CP950"), "中文");
    // A byte the default decoding cannot read comes back as a question mark.
    EXPECT_EQ(Base64DecodeText(Base64EncodeBytes("ok\xFF")), "ok?");
}

// Bytes vectors run Execute twice on one object, switching the action, so deciphering reuses the
// key set before. Text vectors also check the cipher length: two hex digits for the seed plus two
// per Base64 character.
TEST(TKelEncryption, KnownAnswerVectors) {
    auto vectors = loadVectors();
    ASSERT_GE(vectors.size(), 10u) << "tests/data/cipher/vectors.txt not found or empty";
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.kind + " vector, seed " + std::to_string(v.seed));
        if (v.kind == "bytes") {
            TKelEncryption cipher(fixedSeed(v.seed));
            cipher.SetKey(v.key);
            cipher.SetInput(v.a);
            cipher.Execute();
            EXPECT_EQ(cipher.Output(), v.b);
            cipher.SetAction(TActionType::atDecryption);
            cipher.SetInput(cipher.Output());
            cipher.Execute();
            EXPECT_EQ(cipher.Output(), v.c);
        } else {
            EXPECT_EQ(Base64EncodeText(v.a), v.b);
            EXPECT_EQ(EncryptText("E", v.a, v.key, fixedSeed(v.seed)), v.c);
            EXPECT_EQ(EncryptText("D", v.c, v.key), v.a);
            EXPECT_EQ(v.c.size(), 2 + 2 * v.b.size());
        }
    }
}

// 57 bytes give one 76-character Base64 line plus CRLF, 78 characters, so the cipher has 2 + 2 ×
// 78 = 158.
TEST(TKelEncryption, FiftySevenBytesGiveOneFullLine) {
    std::string text(57, 'a');
    std::string cipher = EncryptText("E", text, "kelq");
    EXPECT_EQ(cipher.size(), 158u);
    EXPECT_EQ(EncryptText("D", cipher, "kelq"), text);
}

TEST(TKelEncryption, EveryKeyByteInTurn) {
    // The seed carries into the first byte, each state into the next.
    TKelEncryption cipher(fixedSeed(0));
    std::string out = cipher.Crypt(std::string(9, '\x01'), "abcd", true);
    auto byteAt = [&](int i) { return out.substr(2 + 2 * (i - 1), 2); };
    EXPECT_EQ(byteAt(1), "60");  // ((0 + 1) mod 255) xor 'a'
    EXPECT_EQ(byteAt(2), "03");  // ((0x60 + 1) mod 255) xor 'b' = 0x61 xor 0x62
    EXPECT_EQ(cipher.Crypt(out, "abcd", false), std::string(9, '\x01'));
    // The empty key is the built-in one.
    EXPECT_EQ(cipher.Crypt("xyz", "", true), cipher.Crypt("xyz", TKelEncryption::kDefaultKey, true));
}

// With the default seed source, eight encryptions of the same text are expected to differ at least
// once, and each still deciphers.
TEST(TKelEncryption, RandomSeedsDifferButBothDecipher) {
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        std::string c = EncryptText("E", "同一段文字", "kelq");
        EXPECT_EQ(EncryptText("D", c, "kelq"), "同一段文字");
        seen.insert(c);
    }
    EXPECT_GT(seen.size(), 1u);
}

// Deciphering needs the seed plus at least one whole byte, all in hex digits, so short, non-hex or
// punctuated input throws ConversionError from Execute and from EncryptText alike.
TEST(TKelEncryption, EmptyAndMalformedCipherText) {
    EXPECT_EQ(EncryptText("E", "", "kelq"), "");
    EXPECT_EQ(EncryptText("D", "", "kelq"), "");
    TKelEncryption cipher;
    cipher.SetAction(TActionType::atDecryption);
    for (const char* bad : {"5A", "5", "5A0", "ZZ41", "5AG1", "5A41 x", "5A41-3"}) {
        cipher.SetInput(bad);
        EXPECT_THROW(cipher.Execute(), ConversionError) << bad;
        EXPECT_THROW(EncryptText("D", bad, "kelq"), ConversionError) << bad;
    }
    // A trailing odd digit is ignored; lower-case digits are read too.
    cipher.SetKey("kelq");
    cipher.SetInput("002A7");
    cipher.Execute();
    EXPECT_EQ(cipher.Output(), "A");
    cipher.SetInput("002a");
    cipher.Execute();
    EXPECT_EQ(cipher.Output(), "A");
    // Only upper-case E and D are accepted as actions; anything else throws std::invalid_argument.
    EXPECT_THROW(EncryptText("X", "text", "kelq"), std::invalid_argument);
    EXPECT_THROW(EncryptText("e", "text", "kelq"), std::invalid_argument);
}

// Deciphering with another key still returns some string instead of failing.
TEST(TKelEncryption, AWrongKeyGivesTextNotACrash) {
    std::string c = EncryptText("E", "ftp.example.com;21;u;p", "kelq");
    std::string wrong = EncryptText("D", c, "abcd");
    EXPECT_NE(wrong, "ftp.example.com;21;u;p");
}

// The default text key is held in LocalSettings, apart from the cipher's own built-in key, which
// has seven characters.
TEST(TKelEncryption, TheControlKeyIsALocalSetting) {
    EXPECT_EQ(LocalSettings{}.textKey, "kelq");
    EXPECT_EQ(TKelEncryption::kDefaultKey.size(), 7u);
}
