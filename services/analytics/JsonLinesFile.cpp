/*
 * Turns one JSON object into a time-stamped line and appends it, opening and closing the file on
 * each call.
 */
#include "services/analytics/JsonLinesFile.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/core/Debug.h"

namespace services {

void JsonLinesFile::Append(nlohmann::json line) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Set here, so a "time" member given by the caller is overwritten.
    line["time"] = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // Texts from outside may hold bytes that are not UTF-8; they are replaced, never thrown on.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::lock_guard lock(mutex_);
    std::error_code ec;
    const std::filesystem::path file(path_);
    // A folder error does not throw; the open then fails and the stream check below catches it.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << text << '\n';
    out.flush();
    if (!out && !failureLogged_) {
        failureLogged_ = true;
        engine::Debug::LogError("cannot write events to " + path_);
    }
}

}  // namespace services
