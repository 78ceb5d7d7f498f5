/*
 * Encrypts text with AES-256 in CBC mode into base64, decrypts it again, and makes random keys.
 * Both directions go through runCipher, which brings key and vector to their fixed sizes. The
 * forms without a vector use aesKeyStr(), so both sides need the same key setting. That setting is
 * loaded on first use into one KeyState shared by the whole process, and GetRandomKey and
 * ReloadKeySetting change it.
 */
#include "game/toolkit/tools/AESUtils.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <cstring>
#include <memory>

#include "engine/core/Debug.h"
#include "game/config/GameConfig.h"

namespace game {

namespace {

// The key setting in two forms, bytes and text. They are equal after a load; GetRandomKey replaces
// the bytes only.
struct KeyState {
    bool loaded = false;
    std::vector<uint8_t> keyBytes;
    std::string keyText;
};

KeyState& keyState() {
    static KeyState s;
    return s;
}

void loadKeySetting() {
    KeyState& s = keyState();
    const std::string& setting = GameConfig::aesKey();
    // Keeps at most the first 16 bytes: a setting of 20 loses its last 4, and a shorter one is
    // kept whole, without padding.
    s.keyBytes.assign(setting.begin(),
                      setting.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(setting.size(), 16)));
    s.keyText.assign(s.keyBytes.begin(), s.keyBytes.end());
    s.loaded = true;
}

KeyState& loadedKeyState() {
    if (!keyState().loaded) loadKeySetting();
    return keyState();
}

// The UTF-16 length of UTF-8 text: what "padded to n characters" counts.
size_t utf16Length(const std::string& text) {
    // Counts "é" (two bytes) as 1 and an emoji of four bytes as 2.
    size_t units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        units += (c >= 0xF0) ? 2 : 1;      // four-byte sequences need a surrogate pair
    }
    return units;
}

// `text` padded with blanks to `characters` characters, as UTF-8, then cut or zero-filled to `bytes`.
std::vector<uint8_t> paddedBytes(const std::string& text, size_t characters, size_t bytes) {
    std::string padded = text;
    size_t length = utf16Length(text);
    // Blanks are counted in characters but the cut is in bytes. For 16 and 16, "é" gets 15 blanks,
    // which makes 17 bytes, and the last blank is cut off.
    if (length < characters) padded.append(characters - length, ' ');
    std::vector<uint8_t> out(bytes, 0);
    std::memcpy(out.data(), padded.data(), std::min(bytes, padded.size()));
    return out;
}

std::string base64Encode(const std::vector<uint8_t>& data) {
    // Four characters for each started group of three bytes: 16 bytes give 4 * (18 / 3) = 24.
    // EVP_EncodeBlock also writes a closing zero, which lands on the string's own terminator.
    std::string out(4 * ((data.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(), static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<std::vector<uint8_t>> base64Decode(const std::string& text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) clean.push_back(c);
    // Checked after blanks and line breaks are removed, so base64 text wrapped over several lines
    // is accepted.
    if (clean.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> out(clean.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                            static_cast<int>(clean.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the bytes that "=" stands for as zeros in its result. "QQ==" yields n
    // = 3 with padding 2, so one byte remains.
    size_t padding = 0;
    if (!clean.empty() && clean.back() == '=') ++padding;
    if (clean.size() > 1 && clean[clean.size() - 2] == '=') ++padding;
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Encrypts or decrypts the whole input. Any failing step gives nullopt, and the context is freed
// on every path by its unique_ptr.
std::optional<std::vector<uint8_t>> runCipher(bool encrypt, const uint8_t* input, size_t length, const std::string& key,
                                              const std::string& vector) {
    std::vector<uint8_t> keyBytes = paddedBytes(key, 32, 32);
    std::vector<uint8_t> iv = paddedBytes(vector, 16, 16);
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) return std::nullopt;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, keyBytes.data(), iv.data(), encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // One block of room beyond the input, since padding lengthens the encrypted form: 20 bytes
    // become 32, and 16 also become 32.
    std::vector<uint8_t> out(length + 16);
    int written = 0;
    int total = 0;
    // In blocks, so that a long text never needs a second copy of itself inside the cipher.
    constexpr size_t kBlock = 1024;
    for (size_t at = 0; at < length; at += kBlock) {
        int piece = static_cast<int>(std::min(kBlock, length - at));
        if (EVP_CipherUpdate(ctx.get(), out.data() + total, &written, input + at, piece) != 1) return std::nullopt;
        total += written;
    }
    // Writes the last padded block when encrypting, so empty text still gives 16 bytes. When
    // decrypting it checks the padding, and input that is empty or no multiple of 16 bytes fails
    // here.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + total, &written) != 1) return std::nullopt;
    total += written;
    out.resize(static_cast<size_t>(total));
    return out;
}

}  // namespace

std::string AESUtils::AESEncrypt(const std::string& Data, const std::string& Key) {
    return AESEncrypt(Data, Key, aesKeyStr());
}

std::string AESUtils::AESEncrypt(const std::string& Data, const std::string& Key, const std::string& Vector) {
    auto cipher = runCipher(true, reinterpret_cast<const uint8_t*>(Data.data()), Data.size(), Key, Vector);
    if (!cipher) {
        engine::Debug::LogError("AESEncrypt: the cipher failed");
        return {};
    }
    return base64Encode(*cipher);
}

std::optional<std::string> AESUtils::AESDecrypt(const std::string& Data, const std::string& Key) {
    return AESDecrypt(Data, Key, aesKeyStr());
}

// Gives nullopt both for bad base64 and for a failed cipher. The vector must be the one used to
// encrypt: in CBC a different one garbles the first 16 bytes, and for longer texts that is not
// reported as a failure.
std::optional<std::string> AESUtils::AESDecrypt(const std::string& Data, const std::string& Key,
                                                const std::string& Vector) {
    auto cipher = base64Decode(Data);
    if (!cipher) return std::nullopt;
    auto plain = runCipher(false, cipher->data(), cipher->size(), Key, Vector);
    if (!plain) return std::nullopt;
    return std::string(plain->begin(), plain->end());
}

// Returns n characters of kKeyAlphabet as bytes and also stores them as the current key bytes.
// With n of zero or less, or when the generator fails, the result is empty and the stored key is
// unchanged.
std::vector<uint8_t> AESUtils::GetRandomKey(int n) {
    std::vector<uint8_t> key;
    if (n <= 0) return key;
    key.reserve(static_cast<size_t>(n));
    // 240 is the largest multiple of 60 below 256: rejecting the rest keeps every character equally likely.
    uint8_t pool[64];
    while (key.size() < static_cast<size_t>(n)) {
        if (RAND_bytes(pool, sizeof pool) != 1) {
            engine::Debug::LogError("GetRandomKey: the system random generator failed");
            return {};
        }
        for (uint8_t b : pool) {
            if (b >= 240) continue;
            // A random byte of 125 picks entry 5, since 125 % 60 = 5.
            key.push_back(static_cast<uint8_t>(kKeyAlphabet[b % 60]));
            if (key.size() == static_cast<size_t>(n)) break;
        }
    }
    // Going through loadedKeyState() matters: it marks the setting as loaded first, so a later
    // first read cannot load it over the new key. keyText, the default vector, stays as it was.
    loadedKeyState().keyBytes = key;
    return key;
}

const std::vector<uint8_t>& AESUtils::aesKetByte() { return loadedKeyState().keyBytes; }

const std::string& AESUtils::aesKeyStr() { return loadedKeyState().keyText; }

// Reads the setting again even if it was loaded before, which also discards key bytes stored by
// GetRandomKey.
void AESUtils::ReloadKeySetting() { loadKeySetting(); }

}  // namespace game
