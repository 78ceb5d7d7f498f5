#pragma once
// Helpers shared by the toolkit's download, file and network tests: deterministic file contents, file
// reads and writes, a thread-safe log recorder and a loop that pumps web requests like frames do.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/net/WebRequestSystem.h"

namespace toolkit_test {

/// `size` bytes of a fixed pseudo-random sequence (no two offsets look alike, so shifted data fails).
inline std::string Pattern(size_t size, uint32_t seed = 12345) {
    std::string s(size, '\0');
    for (auto& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

/// Records every log line while it lives; safe when workers log.
class LogCapture {
public:
    struct Line {
        bool isError;
        std::string text;
    };
    LogCapture() {
        id_ = engine::Debug::AddListener([this](bool isError, std::string_view message) {
            std::lock_guard lock(mutex_);
            lines_.push_back({isError, std::string(message)});
        });
    }
    ~LogCapture() { engine::Debug::RemoveListener(id_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    /// Lines containing `part` (errors only when `errorsOnly`).
    int Count(const std::string& part, bool errorsOnly = false) const {
        int n = 0;
        for (const auto& line : lines())
            if ((!errorsOnly || line.isError) && line.text.find(part) != std::string::npos) ++n;
        return n;
    }
    bool Has(const std::string& part, bool errorsOnly = false) const { return Count(part, errorsOnly) > 0; }
    /// Every line, for failure messages.
    std::string Dump() const {
        std::ostringstream out;
        for (const auto& line : lines()) out << (line.isError ? "E " : "I ") << line.text << "\n";
        return out.str();
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    int id_ = 0;
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

/// Runs "frames" until `done()` or `limit` of real time: each frame pumps the web requests and, with
/// `stepEngine`, steps the engine first (routines advance). False when the limit passed.
inline bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10),
                     bool stepEngine = true, const std::function<void()>& everyFrame = {}) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (stepEngine) engine::Engine::Instance().Step(1.0f / 60.0f);
        engine::WebRequestSystem::Pump();
        if (everyFrame) everyFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace toolkit_test
