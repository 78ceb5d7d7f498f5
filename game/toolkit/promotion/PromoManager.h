#pragma once
// The cross-promotion manager: the maker's other applications, read from a small XML list on the
// promotion server, cached with their artwork in the persistent data folder ("Promotion/savePath/"),
// and handed out to the display slots in a rotating order. A toolkit service, made, started and
// released by SDKManager on the root object; its work starts when it is first enabled.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Routine.h"
#include "game/toolkit/common/Singleton.h"

namespace game {

/// One promoted application.
struct AppData {
    std::string name, description, packageName, appId;
    /// Paths of the artwork on the promotion server, relative to its root.
    std::string iconPath_down, gifPath_down, bannerPath_down;
    /// The cached artwork files.
    std::string iconPath, gifPath, bannerPath;
};

class PromoManager : public Singleton<PromoManager> {
public:
    /// The list's path below the promotion server's root.
    static constexpr const char* kListPath = "V2/GameAndroid.xml";
    /// A list larger than this is not read (it lists a handful of applications).
    static constexpr size_t kMaxListBytes = 256 * 1024;
    /// Applications read from one list at most.
    static constexpr size_t kMaxApps = 64;

    /// The promoted applications, in list order (empty until a list has been read).
    std::vector<AppData> appList;
    /// Positions not yet handed out in the current cycle, and those handed out, in order.
    std::vector<int> indexNums1, indexNums2;
    /// The last position handed out.
    int appIndex = -1;
    /// The cache folder (ending in '/'), the cached list, the list's address and the server root.
    std::string savePath, xmlPath, urlXML, downUrl;

    /// Starts the service (once, from SDKManager).
    void Init() override;
    /// Stops the service at quit.
    void Release() override;
    /// The first time only: reads the cached list and fetches the server's (see the header comment).
    void OnEnable() override;

    /// True between Init and Release.
    bool IsInitialized() const { return initialized_; }
    /// True once this launch's fetch of the server's list has reported back (success or not).
    bool ListFetched() const { return listFetched_; }

    /// The next position of the rotation: every position once per cycle, the last position of the
    /// list last; 0 when the list is empty.
    int GetAppIndex();
    /// Makes sure the icon, GIF and banner of the application at `index` are cached, calling
    /// `action(isIcon, isGif, isBanner)` once per file that is ready (at once when cached, after its
    /// download otherwise; a failed download calls nothing). Nothing for an index outside the list.
    void DownloadAppData(int index, std::function<void(bool, bool, bool)> action);

    /// Whether the player has not yet opened `pkg`'s store page from the game.
    static bool IsNewApp(const std::string& pkg);
    /// Records that `pkg`'s store page has been opened ("appIsNew" + pkg = 1).
    static void SetIsNewFasle(const std::string& pkg);

    /// Reads the list file at `xmlPath` into `appList` and sets the cache paths; nothing when the file
    /// is missing.
    void ParsePathXml();
    /// Appends the applications of the list text `xml` to `out`, in document order. A missing child
    /// element or an unreadable document stops there (those before stay) and returns the error; an
    /// application whose package id or artwork path is unsafe to use is left out (its error is
    /// returned too, and reading goes on).
    static std::string ParseAppList(std::string_view xml, std::vector<AppData>& out);

private:
    engine::Routine fetchList(bool cached);
    void fetchArtwork(const std::string& url, const std::string& file, std::function<void()> ready);

    bool initialized_ = false;
    bool started_ = false;
    bool listFetched_ = false;
    /// Files being fetched and who waits for each, so two slots asking for one picture start one
    /// download and both hear of it.
    std::map<std::string, std::vector<std::function<void()>>> fetching_;
};

}  // namespace game
