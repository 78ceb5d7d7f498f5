#include "game/toolkit/tools/AESUtils.h"

#include <gtest/gtest.h>

#include <set>

#include "game/config/GameConfig.h"

namespace {

using game::AESUtils;
using game::GameConfig;

class AESUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { saved = GameConfig::settings(); }
    void TearDown() override {
        GameConfig::Configure(saved);
        AESUtils::ReloadKeySetting();
    }
    game::GameSettings saved;
};

TEST_F(AESUtilsTest, MatchesAes256CbcWithBlankPaddedKeyAndVector) {
    // Reference values from `openssl enc -aes-256-cbc -K <key padded with blanks> -iv <vector padded>`.
    struct Case {
        std::string data, key, vector, base64;
    };
    const Case cases[] = {
        {"Hello, 世界", "secret", "vector", "65b3NTsfE5a/JQR7KEM7vg=="},
        {"", "secret", "vector", "kEhFOwUcCM47m2qJd+DJmQ=="},
        // Padding counts characters: two of them fill six bytes, so 36 bytes are cut to 32.
        {"abc", "密钥", "vector", "sUaxUrOTOV1epb2YPh+hzQ=="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(AESUtils::AESEncrypt(c.data, c.key, c.vector), c.base64);
        EXPECT_EQ(AESUtils::AESDecrypt(c.base64, c.key, c.vector), c.data);
    }
}

TEST_F(AESUtilsTest, RoundTripsLongTextAndRefusesWrongInput) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "第" + std::to_string(i) + "行 line;";  // longer than one 1024-byte block
    const std::string key = "a key that is longer than thirty-two characters in all";
    std::string cipher = AESUtils::AESEncrypt(text, key, "iv");
    ASSERT_FALSE(cipher.empty());
    EXPECT_EQ(AESUtils::AESDecrypt(cipher, key, "iv"), text);
    // Only the first 32 key bytes count.
    EXPECT_EQ(AESUtils::AESDecrypt(cipher, key.substr(0, 32) + "whatever", "iv"), text);

    EXPECT_EQ(AESUtils::AESDecrypt("not base64!", key, "iv"), std::nullopt);
    EXPECT_EQ(AESUtils::AESDecrypt("abc", key, "iv"), std::nullopt);       // not a multiple of four
    EXPECT_EQ(AESUtils::AESDecrypt("AAAAAAAA", key, "iv"), std::nullopt);  // not a whole block
    std::string shortCipher = AESUtils::AESEncrypt("x", "right", "iv");
    EXPECT_EQ(AESUtils::AESDecrypt(shortCipher, "wrong", "iv"), std::nullopt);  // bad padding
}

TEST_F(AESUtilsTest, TheDefaultVectorIsTheKeySetting) {
    game::GameSettings settings = saved;
    settings.aesKey = "0123456789abcdefTAIL";
    GameConfig::Configure(settings);
    AESUtils::ReloadKeySetting();
    EXPECT_EQ(AESUtils::aesKeyStr(), "0123456789abcdef");  // 16 bytes of key material
    EXPECT_EQ(AESUtils::aesKetByte().size(), 16u);
    std::string cipher = AESUtils::AESEncrypt("data", "key");
    EXPECT_EQ(cipher, AESUtils::AESEncrypt("data", "key", "0123456789abcdef"));
    EXPECT_EQ(AESUtils::AESDecrypt(cipher, "key"), "data");
}

TEST_F(AESUtilsTest, GetRandomKeyDrawsFromTheAlphabetAndReplacesTheKeyBytes) {
    const std::string alphabet = AESUtils::kKeyAlphabet;
    ASSERT_EQ(alphabet.size(), 60u);
    EXPECT_EQ(std::set<char>(alphabet.begin(), alphabet.end()).size(), 60u);
    EXPECT_EQ(alphabet.find_first_of("oO"), std::string::npos);

    std::string before = AESUtils::aesKeyStr();
    std::vector<uint8_t> key = AESUtils::GetRandomKey(2000);
    ASSERT_EQ(key.size(), 2000u);
    std::set<char> used;
    for (uint8_t b : key) {
        ASSERT_NE(alphabet.find(static_cast<char>(b)), std::string::npos);
        used.insert(static_cast<char>(b));
    }
    EXPECT_EQ(used.size(), 60u);  // 2000 draws reach every character
    EXPECT_EQ(AESUtils::aesKetByte(), key);
    EXPECT_EQ(AESUtils::aesKeyStr(), before);  // the vector text stays what it was at start
    EXPECT_NE(AESUtils::GetRandomKey(16), AESUtils::GetRandomKey(16));
    EXPECT_TRUE(AESUtils::GetRandomKey(0).empty());
}

}  // namespace
