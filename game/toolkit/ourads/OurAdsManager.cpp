/*
 * Gates the house ads and owns the one panel that plays them. A Show call passes through passGate,
 * which checks the day's count and the last start, and then through open, which makes the panel if
 * needed and hands it the callback. The panel reports back through the Update...Count methods when
 * it is closed, so the stamp is written at the start of a show and the count at its end. Both are
 * saved to PlayerPrefs at each change and read back in Awake.
 */
#include "game/toolkit/ourads/OurAdsManager.h"

#include <charconv>
#include <ctime>

#include "engine/core/Debug.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "game/data/PlayerLocalData.h"
#include "game/toolkit/ourads/AdsPanel.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

// Each kind has its own count and stamp key, which must be passed to passGate with the matching
// members. Renaming a key loses the values players have stored under it.
constexpr const char* kWatchCount = "DailyWatchOurAdsCount";
constexpr const char* kWatchTime = "LastDailyWatchOurAdsTime";
constexpr const char* kInterCount = "DailyInterstitialOurAdsCount";
constexpr const char* kInterTime = "LastDailyInterstitialOurAdsTime";

// A function-local static is built on first use, so it does not depend on the initialisation order
// of other source files.
engine::Ref<OurAdsManager>& instanceRef() {
    static engine::Ref<OurAdsManager> ref;
    return ref;
}

/// A stored stamp as a number; a text that is not one counts as no stamp ("0").
int64_t stampValue(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be digits: "202405061230x" stops before the end and gives 0, as do an
    // empty text and a number too large for 64 bits. passGate then treats the show as the first of
    // a day.
    return ec == std::errc() && ptr == end ? value : 0;
}

}  // namespace

OurAdsManager* OurAdsManager::Instance() {
    if (OurAdsManager* existing = instanceRef().get()) return existing;
    engine::GameObject* go = engine::GameObject::Create("OurAdsManager");
    engine::Object::DontDestroyOnLoad(go);
    // The reference is not set here but in Awake, the same way as for a manager placed in a scene.
    return go->AddComponent<OurAdsManager>();
}

void OurAdsManager::Awake() {
    // The first manager to wake keeps the role; a later one loads the values but does not replace
    // it.
    if (!instanceRef()) instanceRef() = engine::Ref<OurAdsManager>(this);
    dailyWatchCount = engine::PlayerPrefs::GetInt(kWatchCount, 0);
    lastDailyWatchOurAdsTime = engine::PlayerPrefs::GetString(kWatchTime, "0");
    dailyInterstitialCount = engine::PlayerPrefs::GetInt(kInterCount, 0);
    lastDailyInterstitialOurAdsTime = engine::PlayerPrefs::GetString(kInterTime, "0");
}

void OurAdsManager::OnDestroy() {
    // Destroying a duplicate must not unregister the manager in use.
    if (instanceRef().get() == this) instanceRef() = {};
}

int64_t OurAdsManager::GetCurrentTime() {
    const std::time_t seconds = static_cast<std::time_t>(TimeUtil::GetCurrentTime() / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_year counts from 1900 and tm_mon from 0. 6 May 2024, 12:30 becomes 202405061230, which no
    // longer fits 32 bits, hence the LL factors.
    return (local.tm_year + 1900) * 100000000LL + (local.tm_mon + 1) * 1000000LL + local.tm_mday * 10000LL +
           local.tm_hour * 100LL + local.tm_min;
}

// Works on one kind's count and stamp by reference, so the two kinds have separate limits. A
// refusal leaves both unchanged.
bool OurAdsManager::passGate(int32_t& count, std::string& stamp, const char* countKey, const char* stampKey) {
    const int64_t now = GetCurrentTime();
    const int64_t last = stampValue(stamp);
    // Dividing by 10000 drops hour and minute, leaving the date: 202405061230 becomes 20240506. A
    // new local date, or no usable stamp, starts the count again.
    if (last == 0 || last / 10000 < now / 10000) {
        count = 0;
        engine::PlayerPrefs::SetInt(countKey, 0);
    } else {
        const int64_t since = now - last;
        // With one show counted and the stamp at 12:30, a request at 12:31 (difference 1) is
        // refused and one at 12:32 passes. After three counted shows every later request that day
        // is refused. With nothing counted yet, as after a rewarded video given up early, there is
        // no wait.
        if ((since < 2 && count > 0) || (since >= 2 && count > 2)) return false;
    }
    // The start is stamped as soon as the show is granted, even if open then fails to make a
    // panel.
    stamp = std::to_string(now);
    engine::PlayerPrefs::SetString(stampKey, stamp);
    return true;
}

void OurAdsManager::open(int32_t type, std::function<void(bool)> callback) {
    if (!panel) {
        engine::GameObject* source = panelTemplate.get();
        std::string error;
        if (!source) source = engine::Resources::Load<engine::GameObject>(kPanelTemplatePath, &error);
        engine::GameObject* made = source ? engine::Instantiate(source) : nullptr;
        AdsPanel* ads = made ? made->GetComponent<AdsPanel>() : nullptr;
        if (!ads) {
            engine::Debug::LogError("OurAdsManager: no house-ad panel (" + std::string(kPanelTemplatePath) +
                                    (error.empty() ? "" : ": " + error) + ")");
            // `panel` stays empty after a failure, so the next show tries to make it again.
            if (made) engine::Object::Destroy(made);
            if (callback) callback(false);
            return;
        }
        panel = engine::Ref<engine::GameObject>(made);
    }
    panel->SetActive(true);
    // `panel` is only stored once an AdsPanel was found on it, so the component is used here
    // without a check.
    panel->GetComponent<AdsPanel>()->RefreshPanel(static_cast<AdsPanel::AdType>(type), std::move(callback));
}

void OurAdsManager::ShowInterstitial(std::function<void(bool)> callback) {
    // Checked before the gate, so a player without ads leaves the stored stamp and count alone.
    if (PlayerLocalData::IsRemoveAd()) {
        if (callback) callback(false);
        return;
    }
    if (!passGate(dailyInterstitialCount, lastDailyInterstitialOurAdsTime, kInterCount, kInterTime)) {
        if (callback) callback(false);
        return;
    }
    open(AdsPanel::INTER, std::move(callback));
}

// Unlike the interstitial, this does not ask whether ads were removed, so rewarded videos stay
// available to those players.
void OurAdsManager::ShowRewardedAd(std::function<void(bool)> callback) {
    if (!passGate(dailyWatchCount, lastDailyWatchOurAdsTime, kWatchCount, kWatchTime)) {
        if (callback) callback(false);
        if (UIManager* ui = UIManager::Instance()) ui->ShowTip("The AD is loading!", 1.5f);
        return;
    }
    open(AdsPanel::VIDEO, std::move(callback));
}

void OurAdsManager::UpdateDailyInterstitialOurAdsCount() {
    ++dailyInterstitialCount;
    engine::PlayerPrefs::SetInt(kInterCount, dailyInterstitialCount);
}

void OurAdsManager::UpdateDailyWatchOurAdsCount() {
    ++dailyWatchCount;
    engine::PlayerPrefs::SetInt(kWatchCount, dailyWatchCount);
}

// The panel is kept between shows and only hidden, so its existence alone does not mean an ad is
// running.
bool OurAdsManager::IsAdShowing() const { return panel && panel->activeSelf(); }

CADENZO_COMPONENT(OurAdsManager, "OurAdsManager") { field("panelTemplate", &OurAdsManager::panelTemplate); }

void RegisterHouseAdComponents(engine::ComponentRegistry& registry) {
    CADENZO_REGISTER_COMPONENT(registry, OurAdsManager);
    CADENZO_REGISTER_COMPONENT(registry, AdsPanel);
    CADENZO_REGISTER_COMPONENT(registry, AdFilm);
}

}  // namespace game
