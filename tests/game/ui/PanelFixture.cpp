/*
 * Test panels write each recorded call to one shared list; show and hide then go on to the UIBase
 * behaviour, so a test can compare the order of calls while panels still open and close. The
 * registration function hands these classes to the component registry with their fields. SetUp
 * builds on the engine's own setup, saves the resources root before replacing it and empties the
 * list as its last step. TearDown puts the root and resolution back, then clears the listeners and
 * the player record before it closes the preferences.
 */
#include "PanelFixture.h"

#include "engine/core/Application.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/Screen.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneLoader.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/ui/UIComponents.h"

namespace ui_panel_test {

std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

void RecordingPanel::Record(const std::string& call) const { Calls().push_back(gameObject()->name() + "." + call); }

void RecordingPanel::OnEnable() {
    Record("OnEnable");
    // The bar is hidden while this panel is still inside its enable handler, so the manager is
    // re-entered from its own show; the OnEnable entry is already in the list by then.
    if (hideBarOnEnable) game::UIManager::Instance()->HidePanel(game::UIManager::USERDATAPANEL, false);
}

void RecordingPanel::OnShow(bool animation) {
    // to_string writes a bool as 0 or 1, so an unanimated show starts with "OnShow(0)". The two
    // fields are read before the base call and so show what the manager had set by then.
    Record("OnShow(" + std::to_string(animation) + ") last=" + std::to_string(LastPanelType) +
           " reset=" + std::to_string(ResetGame));
    UIBase::OnShow(animation);
}

void RecordingPanel::OnHide(bool animation) {
    Record("OnHide(" + std::to_string(animation) + ")");
    UIBase::OnHide(animation);
}

void RecordingPanel::OnPause() { Record("OnPause"); }
void RecordingPanel::OnResume() { Record("OnResume"); }
void RecordingPanel::RefreshUI() {
    Record(std::string("RefreshUI active=") + (gameObject()->activeSelf() ? "1" : "0"));
}

void FixtureMainPanel::CloseHandNode() {
    Record("CloseHandNode");
    if (engine::GameObject* hand = HandNode.get()) hand->SetActive(false);
}

void FixtureDialPanel::HidePanel() {
    Record("HidePanel");
    // An open map view uses up the call: the first one closes the map and returns, and a second is
    // needed to hide the panel.
    if (engine::GameObject* map = mapView.get(); map && map->activeSelf()) {
        map->SetActive(false);
        return;
    }
    game::UIManager::Instance()->HidePanel(game::UIManager::DIALPANEL, true);
}

CADENZO_COMPONENT(RecordingPanel, "RecordingPanel") {
    game::DescribeUIBaseFields(field);
    field("hideBarOnEnable", &RecordingPanel::hideBarOnEnable);
}

CADENZO_COMPONENT(FixtureMainPanel, "FixtureMainPanel") {
    game::DescribeUIBaseFields(field);
    field("HandNode", &FixtureMainPanel::HandNode);
}

CADENZO_COMPONENT(FixtureDialPanel, "FixtureDialPanel") {
    game::DescribeUIBaseFields(field);
    field("mapView", &FixtureDialPanel::mapView);
}

CADENZO_COMPONENT(FixtureSetPanel, "FixtureSetPanel") {
    game::DescribeUIBaseFields(field);
    field("moreNode", &FixtureSetPanel::moreNode);
}

void RegisterFixturePanels(engine::ComponentRegistry& registry) {
    CADENZO_REGISTER_COMPONENT(registry, RecordingPanel);
    CADENZO_REGISTER_COMPONENT(registry, FixtureMainPanel);
    CADENZO_REGISTER_COMPONENT(registry, FixtureDialPanel);
    CADENZO_REGISTER_COMPONENT(registry, FixtureSetPanel);
}

std::string PanelTest::FixtureResources() { return CADENZO_SOURCE_DIR "/tests/game/ui/data"; }

void PanelTest::SetUp() {
    EngineTest::SetUp();
    engine::Screen::SetResolution(720, 1280);
    ASSERT_TRUE(engine::PlayerPrefs::Open(dir.str()).ok);
    engine::Application::SetPersistentDataPath(dir.str());
    game::GameConfig::Configure(game::GameConfig::settings());
    game::PlayerLocalData::ResetForTests();
    game::PlayerLocalData::PullData();
    game::EventManager<game::DataEvent>::SetListeners({});
    game::EventManager<game::MainSceneEvent, bool>::SetListeners({});
    engine::ComponentRegistry::AddRegistrations(&game::RegisterUIComponents);
    engine::ComponentRegistry::AddRegistrations(&RegisterFixturePanels);
    oldRoot_ = engine::Resources::root();
    engine::Resources::SetRoot(FixtureResources());
    engine::SceneLoader::Install();
    // Cleared last, so calls made during setup do not count in a test.
    Calls().clear();
}

void PanelTest::TearDown() {
    // Engine teardown runs first, while the preferences store is still open and the test's
    // resources root still set.
    EngineTest::TearDown();
    engine::Resources::SetRoot(oldRoot_);
    engine::Screen::ResetResolution();
    game::EventManager<game::DataEvent>::SetListeners({});
    game::EventManager<game::MainSceneEvent, bool>::SetListeners({});
    game::PlayerLocalData::ResetForTests();
    engine::PlayerPrefs::Close();
}

}  // namespace ui_panel_test
