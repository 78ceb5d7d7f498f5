// The toolkit's root object: record loaded first, services made and started once in order, released
// newest first at quit; the singleton keeps its first live instance.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"
#include "game/toolkit/analytics/OurGameAnalysis.h"
#include "game/toolkit/common/SDKManager.h"
#include "game/toolkit/promotion/PromoManager.h"
#include "game/toolkit/sdk/AdController.h"
#include "game/toolkit/sdk/AdmobManager.h"
#include "game/toolkit/sdk/PelmoAdManager.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

using namespace game;

namespace {

// A service known only to this test. It is not among those started with the root object, so its
// counters show exactly what the test's own calls caused.
class Counted : public Singleton<Counted> {
public:
    void Init() override { ++inits; }
    void Release() override { ++releases; }
    int inits = 0;
    int releases = 0;
};

// Gives each test its own preferences folder, an empty player record and an empty release list,
// and records the log lines that show services starting and stopping.
class SDKManagerTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(engine::PlayerPrefs::Open(dir.str()).ok);
        PlayerLocalData::ResetForTests();
        // The list is static, so entries of an earlier test would otherwise be released along with
        // this one's.
        SDKManager::_singletonReleaseList.clear();
        logId = engine::Debug::AddListener([this](bool, std::string_view line) {
            std::string text(line);
            // Only start and stop messages are kept, so the tests can compare the whole list
            // exactly without other log output getting in.
            if (text.ends_with(" Init") || text.ends_with(" Release") || text.starts_with("OurGameAnalysis"))
                lines.push_back(text);
        });
    }
    void TearDown() override {
        engine::Debug::RemoveListener(logId);
        SDKManager::_singletonReleaseList.clear();
        PlayerLocalData::ResetForTests();
        // Closed here because dir, which holds the preferences, is destroyed after TearDown
        // returns.
        engine::PlayerPrefs::Close();
        EngineTest::TearDown();
    }

    testing_support::TempDir dir;
    std::vector<std::string> lines;
    int logId = 0;
};

TEST_F(SDKManagerTest, CreationLoadsTheRecordThenStartsTheServicesInOrder) {
    engine::GameObject* root = engine::GameObject::Create("SDKManager");
    // Adding the component does all the work before it returns; the checks below run without a
    // frame in between.
    root->AddComponent<SDKManager>();

    EXPECT_EQ(SDKManager::_rootObj.get(), root);
    EXPECT_EQ(root->scene(), engine::SceneManager::PersistentScene());
    EXPECT_EQ(PlayerLocalData::songDatas.size(), 10u);
    EXPECT_FALSE(engine::PlayerPrefs::GetString(GameConfig::myLocalId).empty());

    EXPECT_EQ(lines, (std::vector<std::string>{"AdController Init", "PelmoAdManager Init", "AdmobManager Init",
                                               "PromoManager Init", "OurGameAnalysis init....."}));
    EXPECT_EQ(AdController::GetInstance(), root->GetComponent<AdController>());
    EXPECT_EQ(PromoManager::GetInstance(), root->GetComponent<PromoManager>());
    EXPECT_TRUE(AdController::GetInstance()->IsInitialized());
    EXPECT_TRUE(PelmoAdManager::GetInstance()->IsInitialized());
    EXPECT_TRUE(AdmobManager::GetInstance()->IsInitialized());
    EXPECT_TRUE(PromoManager::GetInstance()->IsInitialized());
    EXPECT_TRUE(OurGameAnalysis::IsInitialized());
    EXPECT_EQ(OurGameAnalysis::AppName(), "Cadenzo");

    // A second request for a service it has is nothing: no component, no Init, no release action.
    lines.clear();
    SDKManager::AddSingleton<AdController>();
    EXPECT_EQ(root->GetComponents<AdController>().size(), 1u);
    EXPECT_TRUE(lines.empty());
    // One entry for each of the four component services. The analytics start logs a line too but
    // adds no entry here.
    EXPECT_EQ(SDKManager::_singletonReleaseList.size(), 4u);
}

TEST_F(SDKManagerTest, QuitReleasesNewestFirstOnce) {
    engine::GameObject::Create("SDKManager")->AddComponent<SDKManager>();
    // Drops the start messages, so the comparison below sees releases only.
    lines.clear();

    engine::Engine::Instance().NotifyQuit();

    EXPECT_EQ(lines, (std::vector<std::string>{"PromoManager Release", "AdmobManager Release", "PelmoAdManager Release",
                                               "AdController Release"}));
    EXPECT_FALSE(AdController::GetInstance()->IsInitialized());
    // The list is emptied by the quit, so a second one would find nothing to release.
    EXPECT_TRUE(SDKManager::_singletonReleaseList.empty());
}

TEST_F(SDKManagerTest, SingletonKeepsItsLiveInstanceAndGetSingletonMakesOnDemand) {
    engine::GameObject* root = engine::GameObject::Create("SDKManager");
    root->AddComponent<SDKManager>();

    Counted* elsewhere = engine::GameObject::Create("Elsewhere")->AddComponent<Counted>();
    elsewhere->SetInstance(elsewhere);
    // The lookup goes by the components of the root object and not by the registered instance, so
    // a second Counted is made although one is already registered elsewhere.
    Counted* made = SDKManager::GetSingleton<Counted>();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, root->GetComponent<Counted>());
    EXPECT_EQ(made->inits, 1);
    EXPECT_EQ(Counted::GetInstance(), elsewhere);  // the existing instance is kept
    EXPECT_EQ(SDKManager::GetSingleton<Counted>(), made);
    // Still 1: the second request found the component and did not run Init again.
    EXPECT_EQ(made->inits, 1);

    // Once the first instance is gone, the next SetInstance takes.
    engine::Object::Destroy(elsewhere->gameObject());
    // Null straight after Destroy, without a frame in between, so the slot is free for the
    // SetInstance that follows.
    EXPECT_EQ(Counted::GetInstance(), nullptr);
    made->SetInstance(made);
    EXPECT_EQ(Counted::GetInstance(), made);

    engine::Engine::Instance().NotifyQuit();
    // Making the service through GetSingleton also put its release on the list that the quit works
    // through.
    EXPECT_EQ(made->releases, 1);
}

TEST_F(SDKManagerTest, ClearCanvasDestroysOnlyTheCanvasChildren) {
    engine::GameObject* canvas = engine::GameObject::Create("Canvas");
    engine::GameObject* a = engine::GameObject::Create("A", canvas->transform());
    engine::GameObject* b = engine::GameObject::Create("B", canvas->transform());
    engine::GameObject* other = engine::GameObject::Create("Other");
    // A Ref turns false once its object is destroyed, which the raw pointers above could not show.
    engine::Ref<engine::GameObject> refA(a), refB(b), refOther(other), refCanvas(canvas);

    SDKManager::ClearCanvas();

    EXPECT_FALSE(refA);
    EXPECT_FALSE(refB);
    EXPECT_TRUE(refCanvas);
    EXPECT_TRUE(refOther);
}

}  // namespace
