// The promotion list as the promotion server sends it: read or refused, never a crash; every game
// kept has a package id fit for file names and store addresses, and artwork paths that stay below the
// server's root.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/toolkit/platform/PlatformTool.h"
#include "game/toolkit/promotion/PromoManager.h"

namespace {

bool staysBelowRoot(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find(':') != std::string::npos ||
        path.find('\\') != std::string::npos || path.find('%') != std::string::npos)
        return false;
    const std::string framed = "/" + path + "/";
    return framed.find("/../") == std::string::npos && framed.find("/./") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<game::AppData> apps;
    game::PromoManager::ParseAppList(std::string_view(reinterpret_cast<const char*>(data), size), apps);
    if (apps.size() > game::PromoManager::kMaxApps) __builtin_trap();
    for (const game::AppData& app : apps) {
        if (!game::AndroidTool::IsPackageId(app.packageName) || app.appId != app.packageName) __builtin_trap();
        for (const std::string* path : {&app.iconPath_down, &app.gifPath_down, &app.bannerPath_down})
            if (!staysBelowRoot(*path)) __builtin_trap();
    }
    return 0;
}
