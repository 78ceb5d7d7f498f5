#pragma once
// AES-256-CBC with PKCS#7 padding over text, keyed by text: the key is the key text's UTF-8 bytes
// padded with blanks to 32 characters, the initialisation vector the vector text's padded to 16;
// cipher text travels as Base64. The default vector text is the application's key setting
// (`GameConfig::aesKey()`), never a literal of the code. Main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game {

class AESUtils {
public:
    /// `AESEncrypt(Data, Key, aesKeyStr())`.
    static std::string AESEncrypt(const std::string& Data, const std::string& Key);
    /// Base64 of `Data` (UTF-8) enciphered with `Key` and the vector text `Vector`; "" if the cipher fails.
    static std::string AESEncrypt(const std::string& Data, const std::string& Key, const std::string& Vector);
    /// `AESDecrypt(Data, Key, aesKeyStr())`.
    static std::optional<std::string> AESDecrypt(const std::string& Data, const std::string& Key);
    /// The plain text of Base64 `Data`; none when the Base64, the key or the padding is wrong.
    static std::optional<std::string> AESDecrypt(const std::string& Data, const std::string& Key,
                                                 const std::string& Vector);

    /// `n` characters drawn from the toolkit's 60-character alphabet (letters without o/O, digits) by
    /// the system's cryptographic generator; stores their bytes as `aesKetByte()` and returns them.
    static std::vector<uint8_t> GetRandomKey(int n);

    /// The default key material: the first 16 bytes of the key setting, or the latest `GetRandomKey`.
    static const std::vector<uint8_t>& aesKetByte();
    /// The key material as it was at start, as text: the default vector text.
    static const std::string& aesKeyStr();
    /// Reads the key setting again (after `GameConfig::Configure`, in tests).
    static void ReloadKeySetting();

    /// The 60 characters `GetRandomKey` draws from.
    static constexpr const char* kKeyAlphabet = "hNfm8bGKyXIDSBCgMzEwQnkATWRLxJe6j4lF3p2q7VP09itc5dvrsHaU1uZY";
};

}  // namespace game
