// Cross-promotion: the list's parsing (hostile lists included), its cache across launches, the
// artwork cache, the rotation, and the icon's tap on the store page and the "new" mark.

#include "game/toolkit/promotion/PromoManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/math/Random.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/config/GameConfig.h"
#include "game/toolkit/download/ToolkitTestUtil.h"
#include "game/toolkit/promotion/AppIcon.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

using game::AppData;
using game::AppIcon;
using game::PromoManager;
using testing_support::TestHttpServer;
using toolkit_test::Exists;
using toolkit_test::ReadFile;
using toolkit_test::WriteFile;

// Tests cross-promotion from the XML list to the tap on an icon. The helpers build list text and a
// tiny PNG; the list tests hand text straight to ParseAppList, and the fixture runs a real manager
// against a local HTTP server and a temporary data folder. A launch reads the cached list, fetches
// a new one into the cache, and the icons then ask for artwork, which comes from the cache or the
// server. Tests that need a known state write the cache files before calling launch, because the
// list is read there.
std::string gift(const std::string& pkg, const std::string& title = "T", const std::string& art = "art/a") {
    return "<gift><title>" + title + "</title><info>about " + title + "</info><packagename>" + pkg +
           "</packagename><icon_imagePath>" + art + "_icon.png</icon_imagePath><icon_gifPath>" + art +
           "_gif.png</icon_gifPath><icon_bannerPath>" + art + "_banner.png</icon_bannerPath></gift>";
}

// Title and package id are the same text, and the artwork stem is the id's last segment:
// "com.a.one" gives "art/one". For an id with no dot, rfind returns npos and adding 1 wraps to 0,
// so "abc" gives "art/abc".
std::string listOf(const std::vector<std::string>& pkgs) {
    std::string xml = "<?xml version=\"1.0\"?><games>";
    for (const auto& p : pkgs) xml += gift(p, p, "art/" + p.substr(p.rfind('.') + 1));
    return xml + "</games>";
}

std::vector<std::string> packagesOf(const std::vector<AppData>& apps) {
    std::vector<std::string> out;
    for (const auto& a : apps) out.push_back(a.packageName);
    return out;
}

// Makes a server fault that differs from the default in its status code only, for SetFault.
TestHttpServer::Fault status(int code) {
    TestHttpServer::Fault fault;
    fault.status = code;
    return fault;
}

// Encodes an opaque red and an opaque green pixel, 2 wide and 1 high, with four channels; a row is
// therefore 2 * 4 = 8 bytes. The result is the same on each call, so tests can compare cached
// files with it.
std::string tinyPng() {
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255};
    std::string png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            // The context pointer is the string passed with the callback below. Appending keeps
            // the bytes right even if they arrive in several pieces.
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
        },
        &png, 2, 1, 4, pixels, 2 * 4);
    return png;
}

TEST(PromoListTest, ReadsEachGiftAndStopsOrSkipsOnBadOnes) {
    // A case may expect packages and an error together, because gifts accepted before or after a
    // bad one stay in the output.
    struct Case {
        const char* what;
        std::string xml;
        std::vector<std::string> packages;
        std::string error;  // part of the error text, "" for none
    };
    // The cases separate two reactions. A gift with a missing element ends the reading, so
    // com.a.three is lost after the bad one; a refused package id drops its own gift, so com.a.two
    // still arrives after "../../prefs".
    const Case cases[] = {
        {"gifts at any depth, in document order",
         "<r>" + gift("com.a.one") + "<group><sub>" + gift("com.a.two") + "</sub></group>" + gift("com.a.three") +
             "</r>",
         {"com.a.one", "com.a.two", "com.a.three"},
         ""},
        {"a missing element ends the list there",
         "<r>" + gift("com.a.one") + "<gift><title>x</title></gift>" + gift("com.a.three") + "</r>",
         {"com.a.one"},
         "\"info\" is missing"},
        {"not XML", "<r><gift>", {}, "not XML"},
        {"a package id that would leave the cache folder",
         "<r>" + gift("../../prefs") + gift("com.a.two") + "</r>",
         {"com.a.two"},
         "package id"},
        {"a package id that would add to the store address",
         "<r>" + gift("com.a&referrer=x") + "</r>",
         {},
         "package id"},
        {"artwork off the server", "<r>" + gift("com.a.one", "T", "http://elsewhere/x") + "</r>", {}, "artwork path"},
        {"artwork above the server's root", "<r>" + gift("com.a.one", "T", "../secret") + "</r>", {}, "artwork path"},
    };
    for (const Case& c : cases) {
        std::vector<AppData> apps;
        const std::string error = PromoManager::ParseAppList(c.xml, apps);
        EXPECT_EQ(packagesOf(apps), c.packages) << c.what;
        if (c.error.empty()) EXPECT_EQ(error, "") << c.what;
        else EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

TEST(PromoListTest, TakesTextAsIsAndExpandsNoDeclaredEntity) {
    testing_support::TempDir dir;
    WriteFile(dir.file("secret.txt"), "SECRET");
    // x points at a real file and y at a plain text, so expanding either would show in the title.
    // &amp; is predefined in XML and does become "&".
    const std::string xml = "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + dir.file("secret.txt") +
                            "\"><!ENTITY y \"yyyyyyyy\">]><r>" + gift("com.a.one", "A &amp; B &x;&y;") + "</r>";
    std::vector<AppData> apps;
    PromoManager::ParseAppList(xml, apps);
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].name, "A & B &x;&y;");  // declared entities stay as written
    EXPECT_EQ(apps[0].description, "about A & B &x;&y;");
    EXPECT_EQ(apps[0].appId, "com.a.one");
    EXPECT_EQ(apps[0].iconPath_down, "art/a_icon.png");
}

// Sets up the local server, the data folder and the preferences that a launch needs. `server` and
// `dir` are members, so they outlive TearDown and are still there while requests are being shut
// down.
class PromoManagerTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Application::SetPersistentDataPath(dir.str());
        ASSERT_TRUE(engine::PlayerPrefs::Open(dir.str()).ok);
        game::GameSettings settings;
        settings.promotionBaseUrl = server.url("/promo/");
        game::GameConfig::Configure(settings);
        engine::Application::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        // Must match the folder the manager derives from the persistent data path, since tests
        // both plant files here and look for results here.
        cache = dir.str() + "/Promotion/savePath/";
    }
    void TearDown() override {
        engine::Application::SetUrlOpener(nullptr);
        // Requests are stopped before the preferences close and the settings are cleared, so a
        // late answer does not arrive in a half dismantled game.
        engine::WebRequestSystem::Shutdown();
        engine::PlayerPrefs::Close();
        game::GameConfig::Configure({});
        EngineTest::TearDown();
        engine::Application::SetPersistentDataPath("");
    }

    /// A launch: a new manager on a new root object (the last one gone), enabled at once.
    PromoManager* launch() {
        // The frame after Destroy lets the old manager's removal run before the new one becomes
        // the instance.
        if (root) engine::Object::Destroy(root.get());
        Frame();
        auto* go = engine::GameObject::Create("SDKManager");
        root = engine::Ref<engine::GameObject>(go);
        PromoManager* manager = go->AddComponent<PromoManager>();
        // The instance is set before Init, and the icons in the later tests are not handed a
        // manager, so they depend on it being registered.
        manager->SetInstance(manager);
        manager->Init();
        return manager;
    }
    /// Frames until the launch's list fetch has reported back.
    void settle(PromoManager* manager) {
        // A timeout marks the test as failed, but ASSERT_TRUE returns from this helper only and
        // the calling test goes on.
        ASSERT_TRUE(toolkit_test::RunUntil([&] { return manager->ListFetched(); }));
    }

    testing_support::TempDir dir;
    TestHttpServer server;
    std::string cache;
    std::vector<std::string> opened;
    engine::Ref<engine::GameObject> root;
};

// Walks through three launches. With no cache, the first takes its list from the download. The
// second finds that list in the cache and keeps showing it while the download replaces the file.
// The third then reads what the second fetched.
TEST_F(PromoManagerTest, AListChangedOnTheServerShowsFromTheLaunchAfterItsDownload) {
    server.AddFile("/promo/V2/GameAndroid.xml", listOf({"com.a.one", "com.a.two"}));
    PromoManager* first = launch();
    EXPECT_TRUE(first->appList.empty());  // nothing cached: the list comes with the download
    settle(first);
    EXPECT_EQ(packagesOf(first->appList), (std::vector<std::string>{"com.a.one", "com.a.two"}));
    // The local name is made from the package id and the kind of artwork, not from the server's
    // file name: "art/two_icon.png" is stored as "com.a.two_icon_.bytes".
    EXPECT_EQ(first->appList[1].iconPath, cache + "com.a.two_icon_.bytes");

    server.AddFile("/promo/V2/GameAndroid.xml", listOf({"com.b.three"}));
    PromoManager* second = launch();
    settle(second);
    EXPECT_EQ(packagesOf(second->appList), (std::vector<std::string>{"com.a.one", "com.a.two"}));

    server.AddFile("/promo/V2/GameAndroid.xml", "<broken");  // a bad list is cached but read next time only
    PromoManager* third = launch();
    // Checked without settling: the cached list is already in place when launch returns, whatever
    // the running fetch brings.
    EXPECT_EQ(packagesOf(third->appList), std::vector<std::string>{"com.b.three"});
}

TEST_F(PromoManagerTest, OfflineTheCachedListAndArtworkServe) {
    WriteFile(cache + "Game.xml", listOf({"com.a.one"}));
    for (const char* suffix : {"_icon_.bytes", "_gif_.bytes", "_banner_.bytes"})
        WriteFile(cache + "com.a.one" + suffix, tinyPng());
    // The server is reachable but answers with an error, which takes the same failure path as far
    // as the cache is concerned: nothing may be overwritten.
    server.SetFault("/promo/V2/GameAndroid.xml", status(503));
    PromoManager* manager = launch();
    ASSERT_EQ(packagesOf(manager->appList), std::vector<std::string>{"com.a.one"});
    std::vector<std::string> ready;
    manager->DownloadAppData(0, [&](bool icon, bool gif, bool banner) {
        // Each report is named after the first flag that is set; "?" would reveal a report with no
        // flag at all.
        ready.push_back(icon ? "icon" : gif ? "gif" : banner ? "banner" : "?");
    });
    // No frame has run since DownloadAppData, so the three reports must have been made inside the
    // call, in this order.
    EXPECT_EQ(ready, (std::vector<std::string>{"icon", "gif", "banner"}));  // at once, from the cache
    settle(manager);
    EXPECT_EQ(ReadFile(cache + "Game.xml"), listOf({"com.a.one"}));  // the failed fetch kept the cache
    EXPECT_EQ(packagesOf(manager->appList), std::vector<std::string>{"com.a.one"});
}

TEST_F(PromoManagerTest, AnOversizedListIsNotKept) {
    WriteFile(cache + "Game.xml", listOf({"com.a.one"}));
    // The tags add 7 + 8 = 15 bytes to the limit. The text is well-formed XML, so its size is the
    // one reason to refuse it.
    server.AddFile("/promo/V2/GameAndroid.xml", "<games>" + std::string(PromoManager::kMaxListBytes, ' ') + "</games>");
    settle(launch());
    EXPECT_EQ(ReadFile(cache + "Game.xml"), listOf({"com.a.one"}));
    // The download goes to a side file first, and a refused one has to be removed as well as not
    // moved over the cache.
    EXPECT_FALSE(Exists(cache + "Game.xml.part"));
}

TEST_F(PromoManagerTest, ArtworkIsFetchedOnceReadyAndAgainAfterAFailure) {
    WriteFile(cache + "Game.xml", listOf({"com.a.one"}));
    server.AddFile("/promo/V2/GameAndroid.xml", listOf({"com.a.one"}));
    server.AddFile("/promo/art/one_icon.png", tinyPng());
    server.AddFile("/promo/art/one_banner.png", tinyPng());
    // One of the three files fails, to show that the other two are delivered without it.
    server.SetFault("/promo/art/one_gif.png", status(404));
    PromoManager* manager = launch();
    // A multiset, because the downloads may finish in any order and the same kind is expected once
    // per asking slot.
    std::multiset<std::string> ready;
    auto record = [&](bool icon, bool gif, bool) { ready.insert(icon ? "icon" : gif ? "gif" : "banner"); };
    manager->DownloadAppData(0, record);
    // No frame runs between the two calls, so the second finds the downloads pending. It must join
    // them: each slot gets its own reports, but the server sees one request per file.
    manager->DownloadAppData(0, record);  // a second slot asking while the files are on their way
    toolkit_test::RunUntil([&] { return ready.size() >= 4; });
    // The awaited four reports are in. These extra rounds give a surplus one, such as a report for
    // the failed gif, time to appear before the exact comparison.
    for (int i = 0; i < 10; ++i) Frame(), engine::WebRequestSystem::Pump();
    EXPECT_EQ(ready, (std::multiset<std::string>{"icon", "icon", "banner", "banner"}));
    EXPECT_EQ(ReadFile(cache + "com.a.one_icon_.bytes"), tinyPng());
    EXPECT_FALSE(Exists(cache + "com.a.one_gif_.bytes"));
    auto requests = [&](const std::string& path) {
        // The requests are kept in a local so that begin and end belong to the same container.
        const auto all = server.requests();
        return std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.path == path; });
    };
    EXPECT_EQ(requests("/promo/art/one_icon.png"), 1);

    server.ClearFault("/promo/art/one_gif.png");
    server.AddFile("/promo/art/one_gif.png", tinyPng());
    ready.clear();
    // The failure was not remembered: this call answers icon and banner from their files and asks
    // the server for the gif again, which gives three reports.
    manager->DownloadAppData(0, record);
    toolkit_test::RunUntil([&] { return ready.count("gif") == 1; });
    EXPECT_EQ(ready, (std::multiset<std::string>{"icon", "banner", "gif"}));
    EXPECT_EQ(requests("/promo/art/one_icon.png"), 1);  // cached files are never fetched again
}

// Checks the rotation by asking for whole cycles. For a list of n, the first n - 1 answers are a
// shuffle of 0 to n - 2 and the last is n - 1.
TEST_F(PromoManagerTest, TheRotationHandsOutEveryPositionPerCycleTheLastOneLast) {
    server.SetFault("/promo/V2/GameAndroid.xml", status(503));
    PromoManager* manager = launch();
    // 0 is also the answer for an empty list, so a caller has to check the list before using it as
    // an index.
    EXPECT_EQ(manager->GetAppIndex(), 0);  // empty list
    // Default entries are enough, since the rotation looks at the number of entries here and not
    // at their content.
    manager->appList.resize(3);
    // A fixed seed makes the twenty cycles the same in each run, so the count of orders below
    // cannot fail by chance.
    engine::Random::InitState(7);
    std::set<std::vector<int>> orders;
    for (int cycle = 0; cycle < 20; ++cycle) {
        std::vector<int> got;
        for (int i = 0; i < 3; ++i) got.push_back(manager->GetAppIndex());
        EXPECT_EQ(got[2], 2) << "cycle " << cycle;
        EXPECT_EQ(std::set<int>(got.begin(), got.end()), (std::set<int>{0, 1, 2})) << "cycle " << cycle;
        orders.insert(got);
    }
    // With 2 fixed at the end, {0, 1, 2} and {1, 0, 2} are the possible orders.
    EXPECT_EQ(orders.size(), 2u);  // both orders of 0 and 1 come up
    // 20 cycles of 3 calls have just ended, so the size changes exactly between two cycles.
    manager->appList.resize(4);    // the list changed: the next cycle covers the new count
    std::vector<int> got;
    for (int i = 0; i < 4; ++i) got.push_back(manager->GetAppIndex());
    EXPECT_EQ(std::set<int>(got.begin(), got.end()), (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(got[3], 3);
}

// Follows one icon from loading to the tap, then a second slot with the same app, then an app
// whose id is too short to open. All artwork is in the cache, so no download is involved.
TEST_F(PromoManagerTest, TheIconShowsItsAppAndATapOpensTheStoreOnceNew) {
    WriteFile(cache + "Game.xml", listOf({"com.a.one", "abc"}));
    for (const std::string pkg : {"com.a.one", "abc"})
        for (const char* suffix : {"_icon_.bytes", "_gif_.bytes", "_banner_.bytes"})
            WriteFile(cache + pkg + suffix, tinyPng());
    server.SetFault("/promo/V2/GameAndroid.xml", status(503));
    launch();

    // Builds a slot the way a scene would: an object with a name, an artwork and a mark as
    // children, wired to the icon's fields. The fields are filled before the next frame runs; the
    // callers then wait for the artwork to appear.
    auto makeIcon = [](int index) {
        auto* go = engine::GameObject::Create("slot");
        auto* name = engine::GameObject::Create("name");
        name->transform()->SetParent(go->transform());
        name->AddComponent<engine::Text>();
        auto* art = engine::GameObject::Create("AppIcon");
        art->transform()->SetParent(go->transform());
        auto* mark = engine::GameObject::Create("new");
        mark->transform()->SetParent(go->transform());
        AppIcon* icon = go->AddComponent<AppIcon>();
        icon->isDefault = false;
        icon->index = index;
        icon->nameText = engine::Ref<engine::GameObject>(name);
        icon->iconImage = engine::Ref<engine::Image>(art->AddComponent<engine::Image>());
        icon->newIconImage = engine::Ref<engine::GameObject>(mark);
        return icon;
    };
    AppIcon* icon = makeIcon(0);
    // The sprite is the sign that loading is done, so the texts and the mark are read after it.
    toolkit_test::RunUntil([&] { return icon->iconImage->sprite() != nullptr; });
    ASSERT_NE(icon->GetCurApp(), nullptr);
    EXPECT_EQ(icon->GetCurApp()->packageName, "com.a.one");
    EXPECT_EQ(icon->nameText->GetComponent<engine::Text>()->text(), "com.a.one");
    EXPECT_EQ(icon->GetComponent<engine::CanvasGroup>()->alpha(), 1.0f);
    EXPECT_TRUE(icon->newIconImage->activeSelf());

    icon->LinkToAppStore();
    EXPECT_EQ(opened, std::vector<std::string>{"market://details?id=com.a.one&referrer=refer_from_cadenzo1"});
    EXPECT_FALSE(icon->newIconImage->activeSelf());
    // The tap clears the mark for the package and not just for this slot, which the second slot
    // below relies on.
    EXPECT_FALSE(PromoManager::IsNewApp("com.a.one"));

    AppIcon* again = makeIcon(0);  // another slot showing it later: no mark
    toolkit_test::RunUntil([&] { return again->iconImage->sprite() != nullptr; });
    EXPECT_FALSE(again->newIconImage->activeSelf());

    // Index 1 is the second entry of the cached list, "abc".
    AppIcon* shortId = makeIcon(1);
    toolkit_test::RunUntil([&] { return shortId->iconImage->sprite() != nullptr; });
    shortId->LinkToAppStore();
    // The one address is from the earlier tap. As the store was not opened, the app also keeps its
    // "new" state.
    EXPECT_EQ(opened.size(), 1u);  // a package id of three characters does nothing
    EXPECT_TRUE(PromoManager::IsNewApp("abc"));
}

// In banner mode the icon receives no references: the picture, the texts and the button belong to
// its parent object and its siblings, and the icon has to find them itself.
TEST_F(PromoManagerTest, ABannerSlotShowsTheBannerTitleAndDescriptionAndItsTouchAreaOpensTheStore) {
    WriteFile(cache + "Game.xml", listOf({"com.a.one"}));
    for (const char* suffix : {"_icon_.bytes", "_gif_.bytes", "_banner_.bytes"})
        WriteFile(cache + "com.a.one" + suffix, tinyPng());
    server.SetFault("/promo/V2/GameAndroid.xml", status(503));
    launch();

    auto* frame = engine::GameObject::Create("banner");
    auto* frameImage = frame->AddComponent<engine::Image>();
    auto child = [&](const char* name) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetParent(frame->transform());
        return go;
    };
    auto* title = child("title")->AddComponent<engine::Text>();
    auto* info = child("Info")->AddComponent<engine::Text>();
    auto* touch = child("touchArea")->AddComponent<engine::Button>();
    auto* iconObject = child("AppIcon");
    // The object stays inactive while the component is added, so isDefault and isBanner are set
    // before activation starts the icon.
    iconObject->SetActive(false);
    AppIcon* icon = iconObject->AddComponent<AppIcon>();
    icon->isDefault = false;
    icon->isBanner = true;
    iconObject->SetActive(true);
    // The awaited sprite is the parent's, because a banner is drawn on the frame and not on the
    // icon's own object.
    toolkit_test::RunUntil([&] { return frameImage->sprite() != nullptr; });
    EXPECT_EQ(title->text(), "com.a.one");
    EXPECT_EQ(info->text(), "about com.a.one");
    EXPECT_EQ(icon->GetComponent<engine::CanvasGroup>()->alpha(), 1.0f);
    icon->RereshData();  // loading again binds the touch area once only
    Frames(5);
    touch->onClick.Emit();
    // One tap must give one address. Had RereshData bound the button a second time, the same
    // address would be listed twice.
    EXPECT_EQ(opened, std::vector<std::string>{"market://details?id=com.a.one&referrer=refer_from_cadenzo1"});
}

}  // namespace
