/*
 * Keeps the process-wide settings in one lazily built State and hands web and store addresses to
 * the desktop. The data folder is worked out at its first request or set outright; its text is
 * stored under a mutex and published through an atomic flag, and only after unlocking is the
 * folder created and given to the log. An address must pass the scheme and character check before
 * it reaches the replacement opener or, without one, a child process.
 */
#include "engine/core/Application.h"

#include "engine/core/Debug.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

extern char** environ;

namespace engine {
namespace {

// The path is guarded by the mutex and the flag, and the number and flag settings are atomics.
// `version` and `urlOpener` have neither, so they must not be replaced while another thread uses
// them.
struct State {
    std::mutex pathMutex;  // serialises resolving and replacing `dataPath`
    std::string dataPath;
    std::atomic<bool> pathResolved{false};

    std::string version = "1.0.0";
    std::atomic<int> targetFrameRate{60};
    std::atomic<int> sleepTimeout{SleepTimeout::SystemSetting};
    std::atomic<bool> quitRequested{false};
    std::atomic<bool> playing{false};
    std::atomic<RuntimePlatform> platform{RuntimePlatform::LinuxPlayer};
    std::atomic<NetworkReachability> reachability{NetworkReachability::ReachableViaLocalAreaNetwork};
    std::function<bool(const std::string&)> urlOpener;
};

State& state() {
    static State s;
    return s;
}

std::string defaultDataPath() {
    // The base directory rules: a relative or empty XDG_DATA_HOME is ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/cadenzo";
    std::string home;
    // An unset or empty HOME falls back to the user's entry in the password database. If that has
    // no directory either, `home` stays empty and the result is /.local/share/cadenzo.
    if (const char* env = std::getenv("HOME"); env && env[0]) {
        home = env;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    return home + "/.local/share/cadenzo";
}

// Callers join file names with "/", so the folder is kept absolute and without a trailing slash.
std::string normalise(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) p = path;
    // Works on the text only, so symbolic links are not followed: /tmp/a/../b/ becomes /tmp/b/ and
    // the loop then cuts it to /tmp/b. The size test keeps the root folder as a single slash.
    std::string text = p.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// Creates the folder and points the log at it. Runs outside `pathMutex`: log listeners may read the path.
void announce(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        Debug::LogError("cannot create the data folder " + folder + ": " + ec.message());
        return;
    }
    Debug::SetLogFolder(folder);
}

// The schemes an address handed to the desktop may have: web pages and the two store schemes.
bool openableAddress(const std::string& url, std::string* why) {
    static constexpr const char* kSchemes[] = {"http://", "https://", "market://", "itms-apps://"};
    bool known = false;
    // The match is case-sensitive and needs something after the scheme, so a bare scheme or one in
    // capitals is refused.
    for (const char* scheme : kSchemes)
        if (url.rfind(scheme, 0) == 0 && url.size() > std::char_traits<char>::length(scheme)) known = true;
    if (!known) {
        *why = "only http, https, market and itms-apps addresses are opened";
        return false;
    }
    // The unsigned type matters: as signed char, UTF-8 bytes from 0x80 up would be negative and
    // count as control characters.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) {
            *why = "the address holds a space or a control character";
            return false;
        }
    return true;
}

// Starts `xdg-open <url>` (found on PATH) with its output dropped, and reaps it off the main thread.
bool spawnDesktopOpener(const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error code instead of setting errno, so `rc` goes to strerror.
    if (rc != 0) {
        Debug::LogError("cannot start xdg-open for " + url + ": " + std::strerror(rc));
        return false;
    }
    // Without a waitpid the finished child would stay a zombie. The thread holds its own copy of
    // the pid, so it can outlive this call, and it retries when a signal interrupts the wait.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace

bool Application::OpenURL(const std::string& url) {
    std::string why;
    if (!openableAddress(url, &why)) {
        std::string shown;  // the address as the log may show it: control bytes escaped
        // Shows at most the first 200 bytes. A line feed, 0x0A, comes out as \x0A, so the address
        // cannot break the log line in two.
        for (unsigned char c : url.substr(0, 200)) {
            if (c < 0x20 || c == 0x7F) {
                static constexpr char kHex[] = "0123456789ABCDEF";
                shown += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
            } else {
                shown += static_cast<char>(c);
            }
        }
        Debug::LogError("OpenURL refused '" + shown + "': " + why);
        return false;
    }
    const auto& opener = state().urlOpener;
    return opener ? opener(url) : spawnDesktopOpener(url);
}

void Application::SetUrlOpener(std::function<bool(const std::string&)> opener) {
    state().urlOpener = std::move(opener);
}

const std::string& Application::persistentDataPath() {
    State& s = state();
    // The acquire load pairs with the release stores of the flag, so a thread that sees it set
    // also sees the finished text without locking.
    if (s.pathResolved.load(std::memory_order_acquire)) return s.dataPath;
    bool resolvedHere = false;
    {
        std::lock_guard lock(s.pathMutex);
        // Another thread may have resolved the path while this one waited for the mutex. The
        // second check then leaves it alone, and `resolvedHere` lets just the resolving thread
        // create the folder.
        if (!s.pathResolved.load(std::memory_order_relaxed)) {
            s.dataPath = normalise(defaultDataPath());
            s.pathResolved.store(true, std::memory_order_release);
            resolvedHere = true;
        }
    }
    if (resolvedHere) announce(s.dataPath);
    return s.dataPath;
}

void Application::SetPersistentDataPath(const std::string& path) {
    State& s = state();
    {
        std::lock_guard lock(s.pathMutex);
        // Only drops the stored path; the log stays where it is until persistentDataPath resolves
        // the default.
        if (path.empty()) {
            s.dataPath.clear();
            s.pathResolved.store(false, std::memory_order_release);
            return;
        }
        s.dataPath = normalise(path);
        s.pathResolved.store(true, std::memory_order_release);
    }
    announce(s.dataPath);
}

void Application::Quit() { state().quitRequested.store(true); }
bool Application::IsQuitRequested() { return state().quitRequested.load(); }
void Application::ClearQuitRequest() { state().quitRequested.store(false); }

const std::string& Application::version() { return state().version; }
void Application::SetVersion(const std::string& version) { state().version = version; }

// Relaxed order is enough for a value that stands alone and publishes no other data.
int Application::targetFrameRate() { return state().targetFrameRate.load(std::memory_order_relaxed); }
void Application::SetTargetFrameRate(int framesPerSecond) {
    state().targetFrameRate.store(framesPerSecond, std::memory_order_relaxed);
}

int Application::sleepTimeout() { return state().sleepTimeout.load(std::memory_order_relaxed); }
void Application::SetSleepTimeout(int timeout) { state().sleepTimeout.store(timeout, std::memory_order_relaxed); }

bool Application::isPlaying() { return state().playing.load(); }
void Application::SetPlaying(bool playing) { state().playing.store(playing); }

RuntimePlatform Application::platform() { return state().platform.load(std::memory_order_relaxed); }
void Application::SetPlatform(RuntimePlatform platform) { state().platform.store(platform, std::memory_order_relaxed); }

NetworkReachability Application::internetReachability() { return state().reachability.load(); }
void Application::SetInternetReachability(NetworkReachability reachability) {
    state().reachability.store(reachability);
}

}  // namespace engine
