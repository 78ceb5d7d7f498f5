/*
 * Sends each log line to the console, to a file once a folder is set, and to registered listeners.
 * One lazily built state object holds all three, guarded by its mutex. Listeners are called after
 * the mutex is released, on the thread that logged.
 */
#include "engine/core/Debug.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <map>
#include <mutex>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::shared_ptr<spdlog::logger> console;
    std::shared_ptr<spdlog::logger> file;
    std::string fileFolder;
    bool consoleEnabled = true;
    std::map<int, Debug::Listener> listeners;
    int nextListener = 1;

    LogState() {
        console = spdlog::stderr_color_mt("cadenzo");
        console->set_pattern("[%H:%M:%S.%e] %^%l%$ %v");
    }
};

LogState& state() {
    static LogState s;
    return s;
}

void write(bool isError, std::string_view message) {
    LogState& s = state();
    std::map<int, Debug::Listener> listeners;
    {
        std::lock_guard lock(s.mutex);
        auto level = isError ? spdlog::level::err : spdlog::level::info;
        if (s.consoleEnabled) s.console->log(level, "{}", message);
        if (s.file) s.file->log(level, "{}", message);
        // Copied so the calls below run without the lock: the mutex is not recursive, and a
        // listener that logs or removes itself would otherwise deadlock.
        listeners = s.listeners;
    }
    for (auto& [id, listener] : listeners) listener(isError, message);
}

}  // namespace

void Debug::Log(std::string_view message) { write(false, message); }
void Debug::LogError(std::string_view message) { write(true, message); }

void Debug::SetLogFolder(const std::string& folder) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.fileFolder == folder) return;
    try {
        std::filesystem::create_directories(folder);
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(folder + "/cadenzo.log");
        // Built directly rather than through the spdlog registry, so a second folder can reuse the
        // logger name.
        s.file = std::make_shared<spdlog::logger>("cadenzo-file", sink);
        s.file->set_pattern("[%Y-%m-%d %H:%M:%S.%e] %l %v");
        s.file->flush_on(spdlog::level::info);
        // Set last, so a failed attempt leaves the old folder recorded and the same call can be
        // tried again.
        s.fileFolder = folder;
    } catch (const std::exception& e) {
        // Goes straight to the console logger because write() would lock the held mutex again.
        s.console->error("cannot open the log file in {}: {}", folder, e.what());
    }
}

void Debug::SetConsoleEnabled(bool enabled) {
    std::lock_guard lock(state().mutex);
    state().consoleEnabled = enabled;
}

int Debug::AddListener(Listener listener) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    int id = s.nextListener++;
    s.listeners.emplace(id, std::move(listener));
    return id;
}

void Debug::RemoveListener(int id) {
    std::lock_guard lock(state().mutex);
    state().listeners.erase(id);
}

}  // namespace engine
