#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dokarscan::support {

enum class TActionType { atEncryption = 0, atDecryption = 1 };

// The byte cipher shared with the server. Enciphering writes a random seed byte and
// then, for each input byte c and the next key byte k (the key cycled),
// s = ((s + c) mod 255) xor k, every byte as two upper-case hexadecimal digits.
// Deciphering undoes it. Input and Output are bytes; the key is used in the code page.
class TKelEncryption {
public:
    // Yields the seed byte of each enciphering.
    using SeedSource = std::function<std::uint8_t()>;

    // Used when Key is empty.
    static constexpr std::string_view kDefaultKey = "kelcryp";

    // seed: empty means a random source.
    explicit TKelEncryption(SeedSource seed = {});

    const std::string& Input() const { return input_; }
    void SetInput(std::string value) { input_ = std::move(value); }
    const std::string& Output() const { return output_; }
    void SetOutput(std::string value) { output_ = std::move(value); }
    const std::string& Key() const { return key_; }
    void SetKey(std::string value) { key_ = std::move(value); }
    TActionType Action() const { return action_; }
    void SetAction(TActionType value) { action_ = value; }

    // Output := the cipher of Input with Key in the direction of Action; empty
    // when Input is empty. Deciphering throws ConversionError for text that is not
    // hexadecimal or holds fewer than two byte pairs.
    void Execute();

    // The cipher itself. `key` empty means kDefaultKey.
    std::string Crypt(std::string_view input, std::string_view key, bool encrypt) const;

private:
    SeedSource seed_;
    std::string input_;
    std::string output_;
    std::string key_;
    TActionType action_ = TActionType::atEncryption;
};

}  // namespace dokarscan::support
