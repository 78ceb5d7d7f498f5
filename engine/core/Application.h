#pragma once
// Process-wide settings and requests of the running application: where its data lives, its version,
// frame-rate and screen-sleep settings, the platform it runs on, network reachability and the quit
// request. All static; the quit flag, the playing flag and reachability may be read from any thread,
// the data folder is set on the main thread before other threads start.

#include <functional>
#include <string>

namespace engine {

/// The platform the game runs on. Game code branches on Android and iOS; desktop runs report LinuxPlayer.
enum class RuntimePlatform { LinuxPlayer, Android, IPhonePlayer };

/// How the device currently reaches the internet.
enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

/// Special values of `Application::sleepTimeout()`; positive values are seconds of inactivity.
struct SleepTimeout {
    static constexpr int NeverSleep = -1;     ///< the screen never dims or sleeps
    static constexpr int SystemSetting = -2;  ///< the device's own setting applies (the default)
};

class Application {
public:
    /// The per-application writable folder, without a trailing slash: `$XDG_DATA_HOME/cadenzo`, else
    /// `$HOME/.local/share/cadenzo`, unless overridden. Created on first use. The reference stays valid
    /// until the next `SetPersistentDataPath`.
    static const std::string& persistentDataPath();
    /// Overrides the data folder (made absolute, created at once); an empty path returns to the default,
    /// resolved again from the environment at next use. The engine log follows the folder.
    static void SetPersistentDataPath(const std::string& path);

    /// Asks the frame loop to stop after the current frame. Any thread.
    static void Quit();
    static bool IsQuitRequested();
    static void ClearQuitRequest();

    /// The application's version text, "1.0.0" unless set.
    static const std::string& version();
    static void SetVersion(const std::string& version);

    /// Frames per second the frame loop aims for (default 60).
    static int targetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);

    /// Screen sleep time-out: seconds, or a `SleepTimeout` constant (default SystemSetting).
    static int sleepTimeout();
    static void SetSleepTimeout(int timeout);

    /// True between engine start and quit; set by the frame loop.
    static bool isPlaying();
    static void SetPlaying(bool playing);

    /// LinuxPlayer unless set (tests pretend to run on a phone).
    static RuntimePlatform platform();
    static void SetPlatform(RuntimePlatform platform);

    /// Hands an address to the desktop's URL opener (`xdg-open`, started without a shell, the address as
    /// its one argument). Only http, https, market and itms-apps addresses are handed on; anything
    /// else, or an address with spaces or control characters, is refused with an error line. True when
    /// the opener was started (not whether it found a program for the address). Main thread.
    static bool OpenURL(const std::string& url);
    /// Replaces the opener (tests record the addresses); an empty function restores `xdg-open`. The
    /// scheme check runs before it either way.
    static void SetUrlOpener(std::function<bool(const std::string&)> opener);

    /// ReachableViaLocalAreaNetwork unless set. Any thread.
    static NetworkReachability internetReachability();
    static void SetInternetReachability(NetworkReachability reachability);
};

}  // namespace engine
