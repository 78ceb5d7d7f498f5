#pragma once
// The engine's log: two levels, free text, to the console and (once the data folder is known) to
// "cadenzo.log" inside it. Safe to call from any thread.

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Debug {
public:
    /// A plain information line (progress notes, network events, download states).
    static void Log(std::string_view message);
    /// An error line (failed requests and loads, unreadable data, exceptions caught in callbacks).
    static void LogError(std::string_view message);

    /// Starts writing the log to `folder`/cadenzo.log as well as the console. Idempotent per folder.
    static void SetLogFolder(const std::string& folder);
    /// Console output on or off (tests and command-line tools that print their own output turn it off).
    static void SetConsoleEnabled(bool enabled);

    /// A listener that sees every line (level, text): tests read the log through it. Returns an id.
    using Listener = std::function<void(bool isError, std::string_view message)>;
    static int AddListener(Listener listener);
    static void RemoveListener(int id);
};

}  // namespace engine
