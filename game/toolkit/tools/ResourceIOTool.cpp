/*
 * Reads a file in binary chunks and returns its bytes unchanged. A failure is logged and comes
 * back as an empty string, so the caller cannot tell it from an empty file.
 */
#include "game/toolkit/tools/ResourceIOTool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/core/Debug.h"

namespace game {

std::string ResourceIOTool::ReadStringByFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        engine::Debug::LogError("path dont exists ! : " + path);
        return {};
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        engine::Debug::LogError("Load text fail ! message:" + std::string(std::strerror(errno)) + ": " + path);
        return {};
    }
    std::string text;
    char buffer[16384];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    bool failed = std::ferror(file) != 0;
    // Kept before fclose, which may overwrite errno, so that the log gives the reason for the read
    // failure.
    int error = errno;
    std::fclose(file);
    if (failed) {
        engine::Debug::LogError("Load text fail ! message:" + std::string(std::strerror(error)) + ": " + path);
        return {};
    }
    return text;
}

}  // namespace game
