/*
 * Feeds a file block by block through an OpenSSL digest context and writes the result as two hex
 * digits per byte. A read error still passes through the close and the freeing of the context
 * before nothing is returned.
 */
#include "game/toolkit/tools/detail/FileDigest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace game::detail {

std::optional<std::string> FileDigestHex(const std::string& path, const EVP_MD* md, size_t blockSize) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, md, nullptr);
    // With an empty block read would return 0 at once, which the loop takes for the end of the
    // file.
    std::vector<unsigned char> block(blockSize > 0 ? blockSize : 16384);
    bool failed = false;
    for (;;) {
        ssize_t n = ::read(fd, block.data(), block.size());
        // A signal interrupted the read before it delivered data, so it is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        EVP_DigestUpdate(ctx, block.data(), static_cast<size_t>(n));
    }
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    if (failed) return std::nullopt;
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

}  // namespace game::detail
