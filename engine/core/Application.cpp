/*
 * Holds the application's process-wide settings in one state object behind static accessors. Most
 * values are independent atomics that are simply loaded and stored. The data folder takes more
 * care: it is worked out on first read under a mutex, then published through pathResolved so that
 * later reads skip the lock. Whichever call settles the folder also creates it and redirects the
 * log, after letting go of the mutex.
 */
#include "engine/core/Application.h"

#include "engine/core/Debug.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace engine {
namespace {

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
};

// Built on the first call, so it is ready even for code that runs during static initialisation;
// the language makes that first call thread-safe.
State& state() {
    static State s;
    return s;
}

std::string defaultDataPath() {
    // The base directory rules: a relative or empty XDG_DATA_HOME is ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // "/data" gives "/data/cadenzo", while "data" falls through to the home directory.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/cadenzo";
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0]) {
        // The password database is asked only when HOME is unset or empty. If that yields nothing
        // either, home stays empty and the path begins at "/.local".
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
    // If the absolute path can't be formed, the path is used as given rather than throwing.
    if (ec) p = path;
    // With "/srv" as working directory, "data/../save/" becomes "/srv/save/" here and "/srv/save"
    // after the loop, which leaves a lone "/" intact.
    std::string text = p.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// Creates the folder and points the log at it. Runs outside `pathMutex`: log listeners may read the path.
void announce(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // On failure the log stays in the folder it had.
    if (ec) {
        Debug::LogError("cannot create the data folder " + folder + ": " + ec.message());
        return;
    }
    Debug::SetLogFolder(folder);
}

}  // namespace

const std::string& Application::persistentDataPath() {
    State& s = state();
    // Pairs with the release stores below: a thread that sees true also sees the finished
    // dataPath.
    if (s.pathResolved.load(std::memory_order_acquire)) return s.dataPath;
    bool resolvedHere = false;
    {
        std::lock_guard lock(s.pathMutex);
        // Checked again because another thread may have resolved the path while this one waited
        // for the lock. Relaxed is enough here, as the mutex gives the ordering.
        if (!s.pathResolved.load(std::memory_order_relaxed)) {
            s.dataPath = normalise(defaultDataPath());
            s.pathResolved.store(true, std::memory_order_release);
            resolvedHere = true;
        }
    }
    // pathResolved is already set, so a log listener that reads the path returns at the first
    // check.
    if (resolvedHere) announce(s.dataPath);
    return s.dataPath;
}

void Application::SetPersistentDataPath(const std::string& path) {
    State& s = state();
    {
        std::lock_guard lock(s.pathMutex);
        if (path.empty()) {
            // The log keeps its present folder until the next persistentDataPath call resolves and
            // announces the default.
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
