// House ads: the per-day cap of each kind, and the panel's rules (the close and skip buttons after
// 5 seconds, the reward only for a video watched to the end, the give-up tip and the back key).

#include "game/toolkit/ourads/OurAdsManager.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

#include "engine/anim/VideoPlayer.h"
#include "engine/core/Application.h"
#include "engine/input/InputInjector.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UiAutomation.h"
#include "game/GameComponents.h"
#include "game/data/PlayerLocalData.h"
#include "game/toolkit/ourads/AdsPanel.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

namespace {

using engine::UiAutomation;
using game::AdsPanel;
using game::OurAdsManager;

// Two clocks run apart here: Frames moves the engine time that the video and its buttons follow,
// while `now` is the wall clock behind the daily caps and changes only where a test adds to it.
// Watching an ad therefore takes no wall-clock time.
class OurAdsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(engine::PlayerPrefs::Open(dir.str()).ok);
        game::PlayerLocalData::ResetForTests();
        engine::Resources::SetRoot(CADENZO_BUILD_DIR "/resources");
        game::RegisterGameComponents();
        now = noonToday;
        // The lambda reads `now` through this at each call, so changing the field moves the game
        // clock at once. TearDown must take it out before the fixture is gone.
        game::TimeUtil::SetClockForTests([this] { return now; });
    }
    void TearDown() override {
        game::TimeUtil::SetClockForTests(nullptr);
        EngineTest::TearDown();
        game::PlayerLocalData::ResetForTests();
        engine::PlayerPrefs::Close();
    }

    /// Starts an interstitial (or rewarded) house ad; the result lands in `result`.
    bool show(bool rewarded) {
        // Clearing first lets an answer given inside the call be told from one that comes when the
        // panel closes. True therefore means that the ad is showing and its answer is still due.
        result.reset();
        auto done = [this](bool ok) { result = ok; };
        if (rewarded) OurAdsManager::Instance()->ShowRewardedAd(done);
        else OurAdsManager::Instance()->ShowInterstitial(done);
        return !result.has_value();  // a refusal answers at once
    }
    AdsPanel* panel() { return OurAdsManager::Instance()->panel->GetComponent<AdsPanel>(); }
    // Counts 60 frames a second, rounded to the nearest: 5.1 s is 306 frames.
    void seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
    void closeAfter(double s) {
        seconds(s);
        panel()->CloseBtn();
    }

    testing_support::TempDir dir;
    // 2026-12-15 12:00:30 UTC: half a minute into a minute, midday in every time zone's date line.
    static constexpr int64_t noonToday = 1797336030000;
    static constexpr int64_t minute = 60000;
    int64_t now = 0;
    std::optional<bool> result;
};

TEST_F(OurAdsTest, TheStampIsTheLocalMinuteAsTwelveDigits) {
    // Works the stamp out separately from the C library's local time. Seconds are dropped, so
    // where local time is UTC, 12:00:30 gives 202612151200.
    const std::time_t t = static_cast<std::time_t>(now / 1000);
    std::tm local{};
    localtime_r(&t, &local);
    char expected[16];
    std::strftime(expected, sizeof expected, "%Y%m%d%H%M", &local);
    EXPECT_EQ(std::to_string(OurAdsManager::GetCurrentTime()), expected);
}

TEST_F(OurAdsTest, EachKindIsCappedAtThreePerDayAndNotTwiceInAMinute) {
    // A fresh install: the first goes ahead and resets the count.
    engine::PlayerPrefs::SetInt("DailyInterstitialOurAdsCount", 7);
    // With no time of a last ad stored, the count of 7 goes back to 0 instead of blocking the ad.
    // Showing stores the stamp; the count goes up when the ad closes.
    ASSERT_TRUE(show(false));
    EXPECT_EQ(engine::PlayerPrefs::GetInt("DailyInterstitialOurAdsCount"), 0);
    EXPECT_EQ(engine::PlayerPrefs::GetString("LastDailyInterstitialOurAdsTime"),
              std::to_string(OurAdsManager::GetCurrentTime()));
    EXPECT_TRUE(OurAdsManager::Instance()->IsAdShowing());
    closeAfter(16);  // watched
    EXPECT_EQ(result, true);
    EXPECT_FALSE(OurAdsManager::Instance()->IsAdShowing());
    EXPECT_EQ(engine::PlayerPrefs::GetInt("DailyInterstitialOurAdsCount"), 1);

    now += 10000;  // the same minute as the counted one's start
    EXPECT_FALSE(show(false));
    EXPECT_EQ(result, false);
    now += minute;  // the next minute: still too soon
    EXPECT_FALSE(show(false));
    for (int i = 0; i < 2; ++i) {
        // Steps of two minutes keep clear of the too-soon rule: in UTC the ads start at 12:03 and
        // 12:05 after the first at 12:00, and the count goes from 1 to 3.
        now += 2 * minute;
        ASSERT_TRUE(show(false)) << i;
        closeAfter(16);
    }
    EXPECT_EQ(engine::PlayerPrefs::GetInt("DailyInterstitialOurAdsCount"), 3);
    // The gap is long enough again, so the refusal comes from the count of 3.
    now += 2 * minute;
    EXPECT_FALSE(show(false)) << "a fourth the same day";
    EXPECT_TRUE(show(true)) << "the rewarded kind counts apart";
    closeAfter(16);

    now += 24 * 60 * minute;  // the next day
    ASSERT_TRUE(show(false));
    EXPECT_EQ(engine::PlayerPrefs::GetInt("DailyInterstitialOurAdsCount"), 0);
    closeAfter(16);

    // A new launch reads what was stored.
    engine::Object::Destroy(OurAdsManager::Instance()->gameObject());
    // A frame passes so that the destroyed manager is gone before Instance() is asked again. The 1
    // is the ad closed just before, read back from the preferences.
    Frame();
    EXPECT_EQ(OurAdsManager::Instance()->dailyInterstitialCount, 1);
}

TEST_F(OurAdsTest, RemovedAdsRefuseInterstitialsOnly) {
    game::PlayerLocalData::set_IsRemoveAd(true);
    EXPECT_FALSE(show(false));
    EXPECT_EQ(result, false);
    EXPECT_EQ(engine::PlayerPrefs::GetString("LastDailyInterstitialOurAdsTime", "none"), "none");
    EXPECT_TRUE(show(true));
}

TEST_F(OurAdsTest, ARewardedHouseAdRewardsOnlyWhenWatchedToTheEnd) {
    ASSERT_TRUE(show(true));
    seconds(4);
    EXPECT_FALSE(UiAutomation::IsActive("skipBtn"));
    EXPECT_FALSE(UiAutomation::IsActive("closeBtn"));
    std::string left;
    ASSERT_TRUE(UiAutomation::ReadText("imageTime/textTime", &left));
    // The countdown runs from 15 s: 15 - 4 = 11.
    EXPECT_EQ(left, "11s");
    // Calls the handler itself, since the button is still hidden at this point.
    panel()->CloseBtn();  // given up at 4 s
    EXPECT_EQ(result, false);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("DailyWatchOurAdsCount"), 0);

    now += 2 * minute;
    ASSERT_TRUE(show(true));
    seconds(5.1);
    EXPECT_TRUE(UiAutomation::IsActive("skipBtn"));
    EXPECT_TRUE(UiAutomation::IsActive("banner"));
    EXPECT_FALSE(UiAutomation::IsActive("closeBtn"));
    // 5.1 + 10 = 15.1 s, just past the end of the video: the close button takes the skip button's
    // place and closing now answers true.
    seconds(10);
    EXPECT_TRUE(UiAutomation::IsActive("endPic"));
    EXPECT_TRUE(UiAutomation::IsActive("closeBtn"));
    EXPECT_FALSE(UiAutomation::IsActive("skipBtn"));
    ASSERT_TRUE(UiAutomation::Click("closeBtn"));
    Frames(3);
    EXPECT_EQ(result, true);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("DailyWatchOurAdsCount"), 1);
}

TEST_F(OurAdsTest, AnInterstitialClosesFromFiveSecondsAndCounts) {
    ASSERT_TRUE(show(false));
    // The two steps put the checks on either side of the 5 s mark, at 4.9 s and 5.1 s. Unlike a
    // rewarded ad, an interstitial closed this early still answers true and counts.
    seconds(4.9);
    EXPECT_FALSE(UiAutomation::IsActive("closeBtn"));
    seconds(0.2);
    EXPECT_TRUE(UiAutomation::IsActive("closeBtn"));
    EXPECT_FALSE(UiAutomation::IsActive("imageTime"));
    ASSERT_TRUE(UiAutomation::Click("closeBtn"));
    Frames(3);
    EXPECT_EQ(result, true);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("DailyInterstitialOurAdsCount"), 1);
}

TEST_F(OurAdsTest, SkippingPausesOnTheTipAndTheBackKeyResumes) {
    // The platform is a static setting, so the end of the test puts the Linux one back.
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    ASSERT_TRUE(show(true));
    seconds(6);
    ASSERT_TRUE(UiAutomation::Click("skipBtn"));
    Frames(3);
    EXPECT_TRUE(panel()->pause);
    EXPECT_TRUE(UiAutomation::IsActive("tip"));
    const double at = panel()->video->time();
    seconds(2);
    EXPECT_EQ(panel()->video->time(), at) << "the video waits while the tip is open";
    engine::InputInjector::TapKey(engine::KeyCode::Escape);
    Frames(2);
    EXPECT_FALSE(panel()->pause);
    EXPECT_FALSE(UiAutomation::IsActive("tip"));
    EXPECT_TRUE(OurAdsManager::Instance()->IsAdShowing()) << "the back key resumed instead of closing";
    seconds(1);
    EXPECT_GT(panel()->video->time(), at);
    // About 7 s of video have played, so skipping is still offered. Giving up on the tip closes
    // the panel and answers false, so no reward is due.
    ASSERT_TRUE(UiAutomation::Click("skipBtn"));
    Frames(3);
    ASSERT_TRUE(UiAutomation::Click("tip/Image/GiveUpBtn"));
    Frames(3);
    EXPECT_EQ(result, false);
    EXPECT_FALSE(OurAdsManager::Instance()->IsAdShowing());
    engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
}

}  // namespace
