/*
 * Prepares a level on a fresh engine and plays it for a test, either frame by frame or through the
 * scripted player. SetUp must point the resources at the build's folder before Load can find a
 * level, and TearDown puts the shared state back. Load leaves the run's line in `line`. Taps and
 * TurnAfter read the chart from `summary`, which is Minuet's until a test replaces it, and Play
 * turns such tap times into key presses. PlayThrough writes a short script instead and returns
 * what it printed.
 */
#include "LevelFixture.h"

#include "game/GameComponents.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/input/InputInjector.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneLoader.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/GameplayComponents.h"
#include "game/gameplay/ScriptPlayer.h"
#include "game/gameplay/lens/LensComponents.h"
#include "game/gameplay/props/PropComponents.h"
#include "game/gameplay/triggers/TriggerScript.h"
#include "game/ui/UIComponents.h"

namespace level_test {

void LevelTest::SetUp() {
    EngineTest::SetUp();
    // Preferences and persistent data both go to the test's own temporary folder, so what one test
    // saves there does not reach the next.
    ASSERT_TRUE(engine::PlayerPrefs::Open(dir.str()).ok);
    engine::Application::SetPersistentDataPath(dir.str());
    game::GameConfig::Configure(game::GameConfig::settings());
    game::PlayerLocalData::ResetForTests();
    game::PlayerLocalData::PullData();
    // The listeners are static and would outlive a test, so they are cleared here and again in
    // TearDown.
    game::EventManager<game::DataEvent>::SetListeners({});
    game::EventManager<game::GameSceneEvent, bool>::SetListeners({});
    game::RegisterGameComponents();  // the level's components and the panels its end steps open
    // Has to be read before SetRoot replaces it; TearDown restores it.
    oldRoot_ = engine::Resources::root();
    engine::Resources::SetRoot(CADENZO_BUILD_DIR "/resources");
    engine::SceneLoader::Install();

    std::ifstream in(CADENZO_BUILD_DIR "/resources/Levels/Minuet.level.json");
    ASSERT_TRUE(in) << "the level content is built with the resources (target cadenzo_resources)";
    std::stringstream text;
    text << in.rdbuf();
    summary = nlohmann::json::parse(text.str());
}

// The engine goes down first, while the test's resources, listeners and preferences are still in
// place.
void LevelTest::TearDown() {
    EngineTest::TearDown();
    engine::Resources::SetRoot(oldRoot_);
    game::EventManager<game::DataEvent>::SetListeners({});
    game::EventManager<game::GameSceneEvent, bool>::SetListeners({});
    game::PlayerLocalData::ResetForTests();
    engine::PlayerPrefs::Close();
}

game::LineController* LevelTest::Load(const std::string& level) {
    game::GameManager* manager = game::GameManager::Instance();
    std::shared_ptr<engine::AsyncOperation> op = manager->PreloadLoadingScene(level);
    if (!op) {
        ADD_FAILURE() << "the level " << level << " cannot be loaded";
        return nullptr;
    }
    // Loading advances with the frames, so up to 60 are stepped. A load still unfinished after
    // them counts as failed.
    for (int i = 0; i < 60 && !op->isDone(); ++i) Frame();
    if (!op->isDone() || !op->error().empty()) {
        ADD_FAILURE() << "the level " << level << " failed to load: " << op->error();
        return nullptr;
    }
    line = manager->lineController.get();
    if (!line) ADD_FAILURE() << "the level has no line";
    return line;
}

std::string LevelTest::PlayThrough(const std::string& level, bool autoPlay, const std::vector<float>& taps) {
    game::GameManager* manager = game::GameManager::Instance();
    const auto& order = game::GameConfig::LevelNamesOrder;
    // A level outside the play order leaves curLevelID as it was; the scene is loaded by name
    // either way.
    if (auto it = std::find(order.begin(), order.end(), level); it != order.end())
        manager->curLevelID = static_cast<int32_t>(it - order.begin());
    if (!Load(level)) return {};
    manager->IsRevive = false;
    manager->gameStart();
    std::string steps = autoPlay ? "auto on\n" : "";
    if (!taps.empty()) {
        steps += "taps ";
        // Commas go between the times only: 1.5 and 3 give "taps 1.5,3".
        for (size_t i = 0; i < taps.size(); ++i) steps += (i ? "," : "") + fmt::format("{}", taps[i]);
        steps += "\n";
    }
    // The result is asked for only after the run has ended and one of the two end panels is up.
    steps += "wait-until ended within 400\nwait-until active REVIVEPANEL|SUCCEDPANEL within 3\nresult\n";
    game::Script script;
    std::string error;
    if (!game::ParseScript(steps, level, &script, &error)) {
        ADD_FAILURE() << error;
        return {};
    }
    std::ostringstream out;
    if (game::RunScript(script, out) != game::kScriptPassed) {
        ADD_FAILURE() << out.str();
        return {};
    }
    return out.str();
}

std::vector<engine::GameObject*> LevelTest::All() const {
    std::vector<engine::GameObject*> out;
    engine::Scene* scene = engine::SceneManager::GetActiveScene();
    if (!scene) return out;
    for (engine::GameObject* root : scene->GetRootGameObjects())
        root->VisitHierarchy([&](engine::GameObject* go) {
            out.push_back(go);
            return true;
        });
    return out;
}

std::vector<engine::GameObject*> LevelTest::Named(const std::string& name) const {
    std::vector<engine::GameObject*> out;
    for (engine::GameObject* go : All())
        if (go->name() == name) out.push_back(go);
    return out;
}

std::vector<float> LevelTest::Taps(float shift, int skip) const {
    std::vector<float> taps;
    const nlohmann::json& all = summary["taps"];
    // `skip` counts in the full chart, before anything is left out: taps 1, 2, 3 with skip 1 and
    // shift 0.15 give 1.15 and 3.15.
    for (size_t i = 0; i < all.size(); ++i)
        if (static_cast<int>(i) != skip) taps.push_back(all[i].get<float>() + shift);
    return taps;
}

int LevelTest::TurnAfter(float t) const {
    const nlohmann::json& all = summary["taps"];
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].get<float>() > t) return static_cast<int>(i);
    // Taps reads -1 as "leave nothing out".
    return -1;
}

bool LevelTest::Play(const std::vector<float>& taps, size_t& next, const std::function<bool()>& done, float maxSeconds,
                     const std::function<void()>& each) {
    const int frames = static_cast<int>(maxSeconds / kFrame);
    for (int i = 0; i < frames; ++i) {
        if (done()) return true;
        // Fetched anew in each frame, and while there is no line no tap is pressed or used up.
        game::LineController* l = game::GameManager::Instance()->lineController.get();
        // The press goes in before the frame whose step reaches the tap: one due at 1 s is pressed
        // once the clock is at about 0.983 s. Taps due in the same frame are all pressed in it.
        while (l && next < taps.size() && l->timeCount + kFrame >= taps[next]) {
            engine::InputInjector::TapKey(engine::KeyCode::Space);
            ++next;
        }
        Frame(kFrame);
        if (each) each();
    }
    // Asked once more, so that a condition met by the very last frame still counts.
    return done();
}

}  // namespace level_test
