#pragma once
// Reaching the platform from game code: store pages of applications, installed applications, the
// status bar, and calls on the current activity. PlatformTool is the entry the rest of the game
// calls; AndroidTool does the work on the phone's side; IOSTool holds the iPhone equivalents.
//
// On the desktop the store pages go to the desktop's URL opener (engine::Application::OpenURL), the
// installed applications are the configured list (GameSettings::installedApplications), there is no
// status bar, and the "current activity" is a table of named functions the app may register.

#include <functional>
#include <string>

namespace game {

class PlatformTool {
public:
    /// The store package every caller passes.
    static constexpr const char* kStorePackage = "com.android.vending";

    /// Opens `pkgName`'s page in the store; forwards to AndroidTool::Application_link.
    static void Application_link(const std::string& pkgName, const std::string& marketPkg);
    /// Opens the game's own store page (the configured package id).
    static void RateForUs();
    /// Always false, whatever is installed.
    static bool InstalledApk(const std::string& pkgName);
};

class AndroidTool {
public:
    /// Opens "market://details?id=" + appPkg + "&referrer=refer_from_cadenzo1". A package id that is not
    /// one (letters, digits and '_' in dot-separated parts, each starting with a letter) is refused, so
    /// an id from outside cannot add to the address. Errors are dropped: nothing visible happens.
    static void Application_link(const std::string& appPkg, const std::string& marketPkg);
    /// Whether a non-system application with that package id is installed (the configured list).
    static bool InstalledApk(const std::string& pgName);
    /// Calls a function without arguments or result on the current activity; an unknown name throws
    /// std::runtime_error.
    static void CallVoidFunction(const std::string& functionName);
    /// Calls a function without arguments on the current activity and returns its text; an unknown
    /// name throws std::runtime_error.
    static std::string CallStringFunction(const std::string& functionName);
    /// The status bar height in pixels: 0, the desktop defines none.
    static int GetAndroidStatusBarHeight();

    /// The current activity's functions (the app registers what it offers; tests register theirs).
    static void RegisterActivityFunction(const std::string& name, std::function<std::string()> function);
    static void ClearActivityFunctions();

    /// Whether `id` has the form of a package id.
    static bool IsPackageId(const std::string& id);
};

class IOSTool {
public:
    /// Always false.
    static bool installedApk(const std::string& pkgName);
    /// Opens the store's review page of the application with store id `appid` (an itms-apps address
    /// on the configured host); an id with characters other than letters, digits, '.', '_' or '-' is
    /// refused.
    static void Application_link(const std::string& appid);
};

}  // namespace game
