/*
 * Opens store and review pages through Application::OpenURL once the ids have passed a character
 * check, and stands in for the Android activity with a table of named functions. PlatformTool's
 * link calls go on to AndroidTool, whose check decides whether a page opens. Functions must be
 * registered before they are called by name, since an unknown name throws.
 */
#include "game/toolkit/platform/PlatformTool.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "game/config/GameConfig.h"

namespace game {
namespace {

// Built on first use and shared by the register, call and clear functions. There is no lock, so
// they must not run on several threads at once.
std::map<std::string, std::function<std::string()>>& activityFunctions() {
    static std::map<std::string, std::function<std::string()>> functions;
    return functions;
}

// Plain ASCII ranges, independent of the locale and well defined for negative char values, which
// std::isalpha is not.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void PlatformTool::Application_link(const std::string& pkgName, const std::string& marketPkg) {
    AndroidTool::Application_link(pkgName, marketPkg);
}

// Opens this game's own store page; if the configured package name fails the id check, the only
// effect is a log line.
void PlatformTool::RateForUs() { AndroidTool::Application_link(GameConfig::packName(), kStorePackage); }

bool PlatformTool::InstalledApk(const std::string&) { return false; }

// Accepts dot-separated parts that each begin with a letter and go on with letters, digits or
// underscores. `partStart` is true while a part still lacks its first character.
// "com.brindle.pebblehop" passes, "a..b" fails at the second dot, "com.9a" at the digit and "com."
// at the final return. A single part without a dot is accepted.
bool AndroidTool::IsPackageId(const std::string& id) {
    if (id.empty() || id.size() > 255) return false;
    bool partStart = true;
    for (char c : id) {
        if (c == '.') {
            if (partStart) return false;  // empty part
            partStart = true;
        } else if (partStart) {
            if (!isLetter(c)) return false;
            partStart = false;
        } else if (!isLetter(c) && !isDigit(c) && c != '_') {
            return false;
        }
    }
    return !partStart;
}

void AndroidTool::Application_link(const std::string& appPkg, const std::string& marketPkg) {
    // The store package only restricts which application a phone hands the page to; a desktop has
    // one opener. It must still be a package id: nothing from outside reaches the address unchecked.
    if (!IsPackageId(appPkg) || !IsPackageId(marketPkg)) {
        // Each id is cut to 80 characters, so an overlong one cannot flood the log.
        engine::Debug::Log("store page not opened: '" + appPkg.substr(0, 80) + "' or '" + marketPkg.substr(0, 80) +
                           "' is not a package id");
        return;
    }
    // A checked id holds only letters, digits, dots and underscores, so it needs no
    // percent-encoding and cannot add a parameter of its own.
    engine::Application::OpenURL("market://details?id=" + appPkg + "&referrer=refer_from_cadenzo1");
}

// The answer comes from the configured list, not from the device, by exact, case-sensitive
// comparison.
bool AndroidTool::InstalledApk(const std::string& pgName) {
    const auto& installed = GameConfig::settings().installedApplications;
    return std::find(installed.begin(), installed.end(), pgName) != installed.end();
}

// Runs the same table entry and drops its text, so it throws for an unknown name as well.
void AndroidTool::CallVoidFunction(const std::string& functionName) { CallStringFunction(functionName); }

std::string AndroidTool::CallStringFunction(const std::string& functionName) {
    auto& functions = activityFunctions();
    auto it = functions.find(functionName);
    if (it == functions.end()) throw std::runtime_error("the current activity has no function " + functionName);
    return it->second();
}

int AndroidTool::GetAndroidStatusBarHeight() { return 0; }

void AndroidTool::RegisterActivityFunction(const std::string& name, std::function<std::string()> function) {
    // Registering a name again replaces the earlier function.
    activityFunctions()[name] = std::move(function);
}

void AndroidTool::ClearActivityFunctions() { activityFunctions().clear(); }

bool IOSTool::installedApk(const std::string&) { return false; }

void IOSTool::Application_link(const std::string& appid) {
    // Looser than IsPackageId: hyphens, a leading digit and empty parts are allowed, up to 64
    // characters. None of the accepted characters can end the id parameter in the address below.
    const bool idOk = !appid.empty() && appid.size() <= 64 && std::all_of(appid.begin(), appid.end(), [](char c) {
        return isLetter(c) || isDigit(c) || c == '.' || c == '_' || c == '-';
    });
    const std::string& host = GameConfig::settings().iosStoreHost;
    if (!idOk || host.empty()) {
        engine::Debug::Log("review page not opened: bad store id or no store host");
        return;
    }
    engine::Application::OpenURL("itms-apps://" + host +
                                 "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=" + appid);
}

}  // namespace game
