/*
 * Prepares the game at launch and then hands over to the first real panel; a second, short waiting
 * screen covers the entry into a level. Loading::Start loads the stored settings into the managers
 * and shows the terms notice if it has not been accepted. Update then waits for that acceptance,
 * counts a fixed number of timed checks and calls LoadScene once, which picks the sign-in or the
 * main panel. WaitPanel works on its own: OnShow starts a coroutine that frees unused assets and
 * closes the panel.
 */
#include "game/ui/panels/Loading.h"

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Json.h"
#include "engine/core/Time.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/Sprite.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Image.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"
#include "game/gameplay/AudioManager.h"
#include "game/gameplay/GameManager.h"
#include "game/toolkit/download/DownloadManager.h"
#include "game/toolkit/download/DownloadMgr.h"
#include "game/toolkit/tools/Loom.h"
#include "game/toolkit/tools/ResourceIOTool.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

// Polled every frame by Update, so acceptance in the notice panel takes effect without any message
// between the two.
bool noticeOrRunDone() { return PlayerLocalData::ModifIsProtocolNew(false) || PlayerLocalData::ModifIsProtocol(false); }

}  // namespace

void Loading::Start() {
    if (!PlayerLocalData::ModifIsProtocolNew(false)) UIManager::Instance()->ShowPanel(UIManager::NORICEPANEL, true);

    const std::string& versionFile = GameConfig::versionPatch();
    // The version file is fetched only when there is no local copy. A failed download is merely
    // logged: the file is still absent, so the next launch tries again and this one goes on with
    // the bundleLength already set.
    bool have = DownloadManager::checkFileExists(versionFile);
    if (!have) {
        auto unit = std::make_shared<DownloadUnit>();
        unit->name = "version";
        unit->downUrl = GameConfig::versionURL();
        unit->savePath = versionFile;
        have = DownloadMgr::Instance().DownloadSync(unit);
        if (!have) engine::Debug::Log("下载出错:等下次启动再下载");
    }
    if (have) {
        nlohmann::json version;
        std::string error;
        // A file that parses but is no object or has no bundleLength leaves the manager's value
        // unchanged; the log entry is written only when there is an error text.
        if (engine::ParseJson(ResourceIOTool::ReadStringByFile(versionFile), versionFile, &version, &error) &&
            version.is_object() && version.contains("bundleLength"))
            GameManager::Instance()->bundleLength = version["bundleLength"];
        else if (!error.empty()) engine::Debug::LogError("the version file is unreadable: " + error);
    }
    // Until the tutorial is finished, this is left to NoticePanel::onAcceptClick.
    if (PlayerLocalData::IsFinishGuide()) Loom::Initialize();
    engine::Application::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
    GameManager::Instance()->curLevelID = PlayerLocalData::ModifCurrentLevel(0);
    AudioManager* audio = AudioManager::Instance();
    audio->turnBGM = PlayerLocalData::GetOpenBGM();
    audio->turnSound = PlayerLocalData::GetOpenSound();
}

// Nothing is counted before the terms gate opens. The total is tested ahead of the timer, so the
// hand-over comes on the frame after the last check.
void Loading::Update() {
    if (handedOver_) return;
    if (noticeOrRunDone()) isSceneLoaded = true;
    else if (!isSceneLoaded) return;
    checkAdTime += engine::Time::deltaTime();
    if (checkCount >= CheckTotalCount) {
        LoadScene();
        return;
    }
    if (checkAdTime > CheckTime) {
        // Subtracts the interval instead of zeroing the timer, so the excess of a long frame
        // counts towards the next check: with an interval of 0.5 and a timer at 0.6, 0.1 is
        // carried over.
        checkAdTime -= CheckTime;
        ++checkCount;
        CheckLoadInterstitial();
    }
}

void Loading::CheckLoadInterstitial() {
    // No ad network is wired in yet: no app-open ad or interstitial can be loaded, so the check
    // never shows one and the hand-over comes after the seventh check.
    if (!noticeOrRunDone()) return;
}

void Loading::LoadScene() {
    if (handedOver_) return;
    handedOver_ = true;
    isSceneLoaded = false;
    const std::vector<int64_t>& signs = PlayerLocalData::ModifSignRate(0);
    const bool runEnded = PlayerLocalData::ModifIsProtocol(false);
    UIManager::UIType panel = UIManager::MAINPANEL;
    if (signs.empty()) {
        panel = runEnded ? UIManager::SIGNPANEL : UIManager::MAINPANEL;
    } else if (runEnded && TimeUtil::GetTomorrowBegin(signs.back()) < TimeUtil::GetCurrentTime()) {
        // A full round of seven is cleared before the panel shows, so that it starts at the first
        // day. `signs` is a reference and must not be read after this reset.
        if (signs.size() >= 7) PlayerLocalData::ResetSignRate();
        panel = UIManager::SIGNPANEL;
    }
    // A sign-in that cannot show (its template missing) must not leave the player on an empty screen.
    if (!UIManager::Instance()->ShowPanel(panel, true) && panel != UIManager::MAINPANEL)
        UIManager::Instance()->ShowPanel(UIManager::MAINPANEL, true);
    gameObject()->SetActive(false);
}

void WaitPanel::OnShow(bool animation) {
    UIBase::OnShow(animation);
    UIManager::Instance()->HidePanel(UIManager::USERDATAPANEL, true);
    const int32_t id = GameManager::Instance()->curLevelID;
    if (engine::Image* image = bgImage.get();
        image && id >= 0 && id < static_cast<int32_t>(PlayerLocalData::songDatas.size())) {
        // curLevelID is a position in songDatas, not the level's id. Background files are numbered
        // one higher than the id, so LevelID 4 loads scenebg_5; if there is no such sprite the
        // present image stays.
        const int32_t levelId = PlayerLocalData::songDatas[static_cast<size_t>(id)].LevelID();
        if (auto sprite = engine::Resources::Load<engine::Sprite>("UIPanel/MainPanel/Images/scenebg_" +
                                                                  std::to_string(levelId + 1)))
            image->set_sprite(std::move(sprite));
    }
    // A Release still running from an earlier showing would close the panel too soon, so it is
    // stopped before a new one starts.
    StopAllCoroutines();
    StartCoroutine(Release());
}

// Keeps the panel up for about half a second, with the asset clean-up in the middle, where a hitch
// stays behind the waiting screen. Afterwards it restores the user data panel that OnShow hid.
engine::Routine WaitPanel::Release() {
    co_await engine::WaitForSeconds(0.25f);
    engine::Resources::UnloadUnusedAssets();
    co_await engine::WaitForSeconds(0.25f);
    UIManager* ui = UIManager::Instance();
    ui->HidePanel(UIManager::WAITPANEL, true);
    ui->ShowPanel(UIManager::USERDATAPANEL, false, UIManager::MAINPANEL);
}

void WaitPanel::Update() { transform()->SetSiblingIndex(16); }

// Registers no fields, so the timer and counters begin with the values the class gives them.
CADENZO_COMPONENT(Loading, "Loading") {}

CADENZO_COMPONENT(WaitPanel, "WaitPanel") {
    DescribeUIBaseFields(field);
    field("bgImage", &WaitPanel::bgImage);
    field("Colors", &WaitPanel::Colors);
}

}  // namespace game
