/*
 * Keeps the list of promoted applications and their artwork in a folder on disk, and hands both to
 * the icons. OnEnable sets the paths, parses a cached list if there is one and starts fetchList
 * for a newer one. ParsePathXml reads the file through ParseAppList and adds the local artwork
 * paths. An icon then takes a position from GetAppIndex and passes it to DownloadAppData, which
 * reports each picture from disk or after fetchArtwork has stored it. Nothing can be downloaded
 * before OnEnable has set savePath.
 */
#include "game/toolkit/promotion/PromoManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include <pugixml.hpp>

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/math/Random.h"
#include "engine/net/DownloadHandlerBuffer.h"
#include "engine/net/WebRequest.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/config/GameConfig.h"
#include "game/toolkit/platform/PlatformTool.h"
#include "game/toolkit/tools/FileTool.h"
#include "game/toolkit/tools/detail/RequestWait.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// ParsePathXml and DownloadAppData both build file names from these suffixes, and the names must
// match for an icon to find what was downloaded. For the package id "com.a.b" the icon is
// "com.a.b_icon_.bytes" in savePath.
constexpr const char* kIconSuffix = "_icon_.bytes";
constexpr const char* kGifSuffix = "_gif_.bytes";
constexpr const char* kBannerSuffix = "_banner_.bytes";

// The error_code form makes a path that cannot be examined count as absent instead of throwing. A
// directory does not count either.
bool exists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

/// A path below the server's root: dot-free segments of letters, digits, '.', '_' and '-', so the
/// address it makes stays on the promotion server and means what it says.
bool isServerPath(const std::string& path) {
    if (path.empty() || path.size() > 200 || path.front() == '/' || path.back() == '/') return false;
    size_t start = 0;
    // For "icons/a.png", 11 characters long, the segments are 0 to 5 and 6 to 11; start then
    // becomes 12 and the loop ends. A double slash yields an empty segment and is refused.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        for (char c : segment) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                            c == '_' || c == '-';
            if (!ok) return false;
        }
        start = end + 1;
    }
    return true;
}

// Only a missing element sets error. One that is present but empty returns an empty text, which
// the caller's own checks have to judge.
std::string childText(const pugi::xml_node& gift, const char* name, std::string& error) {
    pugi::xml_node child = gift.child(name);
    if (!child) {
        error = std::string("the element \"") + name + "\" is missing";
        return {};
    }
    return child.text().get();
}

}  // namespace

void PromoManager::Init() {
    engine::Debug::Log("PromoManager Init");
    initialized_ = true;
}

void PromoManager::Release() {
    engine::Debug::Log("PromoManager Release");
    initialized_ = false;
}

void PromoManager::OnEnable() {
    if (started_) return;
    started_ = true;
    savePath = engine::Application::persistentDataPath() + "/Promotion/savePath/";
    xmlPath = savePath + "Game.xml";
    FileTool::CreatPath(savePath);
    // An address set beforehand wins. Otherwise the configured promotion address is used, and if
    // that is empty too, a folder below the content address. The list's address is built from the
    // result, so this order matters.
    if (downUrl.empty()) {
        downUrl = GameConfig::settings().promotionBaseUrl;
        if (downUrl.empty()) downUrl = GameConfig::settings().contentBaseUrl + "/promotion/";
    }
    if (urlXML.empty()) urlXML = downUrl + kListPath;

    // Taken before the fetch begins and passed along, so that the list is parsed either here or at
    // the end of fetchList, not in both. ParseAppList appends, and a second pass would list each
    // application twice.
    const bool cached = exists(xmlPath);
    if (cached) ParsePathXml();
    StartCoroutine(fetchList(cached));
}

engine::Routine PromoManager::fetchList(bool cached) {
    // A list fetched while a cached one exists takes effect at the next launch. The bytes go to a side
    // file first and replace the cache only once whole, so a cut transfer leaves the old list. Being
    // offline is ordinary here (the cache serves): it is a note in the log, not an error.
    auto request = engine::WebRequest::Get(urlXML);
    request->timeout = 30;
    request->SendWebRequest();
    co_await engine::WaitUntil(tools_detail::isDone(*request));
    const engine::DownloadHandlerBuffer* body = request->downloadBuffer();
    if (request->result() != engine::WebRequest::Result::Success || !body) {
        engine::Debug::Log("promotion list not fetched: " + urlXML + "   " + request->error());
    } else if (body->data().size() > kMaxListBytes) {
        engine::Debug::LogError("the promotion list at " + urlXML + " is larger than " + std::to_string(kMaxListBytes) +
                                " bytes and is not kept");
    } else {
        const std::string partial = xmlPath + ".part";
        std::error_code ec;
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(body->data().data()),
                      static_cast<std::streamsize>(body->data().size()));
            // Closing flushes the buffered bytes, so a full disk shows in the stream's state here,
            // before the rename replaces the old list.
            out.close();
            if (!out) ec = std::make_error_code(std::errc::io_error);
        }
        if (!ec) fs::rename(partial, xmlPath, ec);
        if (ec) {
            fs::remove(partial, ec);
            engine::Debug::LogError("cannot keep the promotion list in " + xmlPath);
        }
    }
    // Also runs after a failed fetch; ParsePathXml then finds no file and returns. listFetched_
    // therefore means that the attempt is over, not that it succeeded.
    if (!cached) ParsePathXml();
    listFetched_ = true;
}

// Appends the usable entries to out and returns the collected complaints, empty when there are
// none. A missing element ends the reading, with the entries before it kept; a refused package id
// or artwork path skips just that entry.
std::string PromoManager::ParseAppList(std::string_view xml, std::vector<AppData>& out) {
    pugi::xml_document doc;
    // No DOCTYPE is read, and pugixml expands no entities beyond the five predefined ones.
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default);
    if (!parsed) return std::string("the list is not XML: ") + parsed.description();
    std::string errors;
    size_t read = 0;
    for (const pugi::xpath_node& node : doc.select_nodes("//gift")) {
        if (read >= kMaxApps) {
            errors += "the list names more than " + std::to_string(kMaxApps) + " applications; the rest are left out";
            break;
        }
        // Counts entries that are skipped later as well, so kMaxApps limits how many are examined,
        // not just how many are kept.
        ++read;
        const pugi::xml_node gift = node.node();
        std::string error;
        AppData app;
        app.name = childText(gift, "title", error);
        // Each step runs only while error is empty, so the message names the first missing
        // element.
        if (error.empty()) app.description = childText(gift, "info", error);
        if (error.empty()) app.packageName = app.appId = childText(gift, "packagename", error);
        if (error.empty()) app.iconPath_down = childText(gift, "icon_imagePath", error);
        if (error.empty()) app.gifPath_down = childText(gift, "icon_gifPath", error);
        if (error.empty()) app.bannerPath_down = childText(gift, "icon_bannerPath", error);
        if (!error.empty()) return errors + error;
        // The package id names the cached files and goes into store addresses; the paths go into
        // addresses on the server. Neither may reach beyond what it names.
        if (!AndroidTool::IsPackageId(app.packageName)) {
            errors += "an application with the package id \"" + app.packageName.substr(0, 80) + "\" is left out; ";
            continue;
        }
        if (!isServerPath(app.iconPath_down) || !isServerPath(app.gifPath_down) || !isServerPath(app.bannerPath_down)) {
            errors +=
                "the application " + app.packageName + " has an artwork path outside the server and is left out; ";
            continue;
        }
        out.push_back(std::move(app));
    }
    return errors;
}

void PromoManager::ParsePathXml() {
    if (!exists(xmlPath)) return;
    std::error_code ec;
    // The size is checked before the file is read, so an oversized one is not loaded into memory.
    const auto size = fs::file_size(xmlPath, ec);
    if (ec || size > kMaxListBytes) {
        engine::Debug::LogError("the promotion list " + xmlPath + " is larger than " + std::to_string(kMaxListBytes) +
                                " bytes and is not read");
        return;
    }
    const std::vector<uint8_t> bytes = FileTool::GetBytesFromFile(xmlPath);
    const std::string error =
        ParseAppList(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), appList);
    if (!error.empty()) engine::Debug::LogError("ParsePathXml: " + error);
    for (AppData& app : appList) {
        app.iconPath = savePath + app.packageName + kIconSuffix;
        app.gifPath = savePath + app.packageName + kGifSuffix;
        app.bannerPath = savePath + app.packageName + kBannerSuffix;
    }
    engine::Debug::Log("ParsePathXml解析完毕");
}

int PromoManager::GetAppIndex() {
    const int count = static_cast<int>(appList.size());
    if (count == 0) {
        engine::Debug::Log("这里还没解析完就返回了");
        // With an empty list DownloadAppData refuses this 0 as well, so the caller needs no
        // special case.
        return 0;
    }
    // indexNums1 holds the positions still to come in this cycle, indexNums2 those already handed
    // out. When the first runs empty the second becomes the next cycle, or 0 to count - 1 if its
    // length no longer fits the list. With three applications, {0, 1, 2} may give 1, then 0, then
    // 2; the next cycle starts from {1, 0, 2}, where 2 again waits at the end.
    if (indexNums1.empty()) {
        if (static_cast<int>(indexNums2.size()) == count) {
            indexNums1 = indexNums2;
        } else {
            indexNums1.clear();
            for (int i = 0; i < count; ++i) indexNums1.push_back(i);
        }
        indexNums2.clear();
    }
    // The upper bound is exclusive: the position at the end is handed out last in its cycle, so a
    // cycle never starts with the one the last cycle ended on.
    const int size = static_cast<int>(indexNums1.size());
    const int slot = size == 1 ? 0 : engine::Random::Range(0, size - 1);
    appIndex = indexNums1[static_cast<size_t>(slot)];
    indexNums2.push_back(appIndex);
    // erase keeps the order of the rest, which holds the last position at the end until it is the
    // only one left.
    indexNums1.erase(indexNums1.begin() + slot);
    return appIndex;
}

void PromoManager::DownloadAppData(int index, std::function<void(bool, bool, bool)> action) {
    // Without its folder (never enabled) the manager has no list either; nothing is fetched.
    if (index < 0 || index >= static_cast<int>(appList.size()) || savePath.empty()) return;
    // A copy, because the artwork entries below refer to its strings, and a callback that runs
    // during the loop must not be able to change them.
    const AppData app = appList[static_cast<size_t>(index)];
    struct Artwork {
        const std::string& remote;
        const char* suffix;
        bool icon, gif, banner;
    };
    const Artwork artwork[] = {{app.iconPath_down, kIconSuffix, true, false, false},
                               {app.gifPath_down, kGifSuffix, false, true, false},
                               {app.bannerPath_down, kBannerSuffix, false, false, true}};
    for (const Artwork& piece : artwork) {
        const std::string local = savePath + app.packageName + piece.suffix;
        // Captures everything by value, since a download finishes after this method has returned.
        // Each call to action has exactly one flag set, so one request can lead to three calls, in
        // whatever order the files arrive.
        auto ready = [action, icon = piece.icon, gif = piece.gif, banner = piece.banner] {
            if (action) action(icon, gif, banner);
        };
        if (exists(local)) ready();
        else fetchArtwork(downUrl + piece.remote, local, ready);
    }
}

void PromoManager::fetchArtwork(const std::string& url, const std::string& file, std::function<void()> ready) {
    // Requests for the same file share one download: try_emplace reports whether the entry is new,
    // each caller adds its callback, and only the first goes on to start the transfer. Two icons
    // showing the same application thus do not write to one partial file together.
    auto [waiting, first] = fetching_.try_emplace(file);
    waiting->second.push_back(std::move(ready));
    if (!first) return;
    // Downloaded under another name and renamed when complete, so exists() does not take a
    // half-written picture for a finished one.
    const std::string partial = file + ".part";
    engine::Ref<PromoManager> self(this);
    StartCoroutine(FileTool::DownLoadFile(
        url, partial,
        [self, file, partial](bool success) {
            PromoManager* manager = self.get();
            if (!manager) return;
            std::vector<std::function<void()>> callbacks;
            if (auto it = manager->fetching_.find(file); it != manager->fetching_.end()) {
                // Taken out of the map and erased before the callbacks run, since one of them may
                // ask for artwork again and change the map. Erasing after a failure too lets the
                // next request start a new download.
                callbacks = std::move(it->second);
                manager->fetching_.erase(it);
            }
            std::error_code ec;
            if (success) fs::rename(partial, file, ec);
            if (!success || ec) return;  // tried again the next time the picture is asked for
            for (auto& callback : callbacks) callback();
        },
        nullptr));
}

// An id with no stored value reads as 0 and counts as new; SetIsNewFasle stores 1 under the same
// key, so the two must build it alike.
bool PromoManager::IsNewApp(const std::string& pkg) { return engine::PlayerPrefs::GetInt("appIsNew" + pkg, 0) == 0; }

void PromoManager::SetIsNewFasle(const std::string& pkg) { engine::PlayerPrefs::SetInt("appIsNew" + pkg, 1); }

}  // namespace game
