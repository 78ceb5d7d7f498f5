#pragma once
// An append-only file of JSON lines, one object per line, shared by the simulated analytics receivers.
// Each line is written and flushed whole under a lock, so lines from several threads never interleave.

#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace services {

class JsonLinesFile {
public:
    /// Lines go to `path`; its folder is created on the first write when missing.
    explicit JsonLinesFile(std::string path) : path_(std::move(path)) {}

    /// Appends `line` (a JSON object) with a "time" member of milliseconds since the Unix epoch, UTC.
    /// A failed write is logged once per file and dropped. Any thread.
    void Append(nlohmann::json line);

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::mutex mutex_;
    bool failureLogged_ = false;
};

}  // namespace services
