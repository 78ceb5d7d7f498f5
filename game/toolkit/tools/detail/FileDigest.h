#pragma once
// A file's digest as lower-case hexadecimal text, read in blocks (the file is never held whole).

#include <cstddef>
#include <optional>
#include <string>

typedef struct evp_md_st EVP_MD;

namespace game::detail {

/// The digest of the whole file with `md` (EVP_md5(), EVP_sha256(), ...), or nothing when the file
/// cannot be opened or read.
std::optional<std::string> FileDigestHex(const std::string& path, const EVP_MD* md, size_t blockSize = 16384);

}  // namespace game::detail
