#pragma once
// What the panel tests share: a fresh engine that is playing (the main-thread dispatcher takes work),
// a record in a temporary store with the levels' rows, the log kept, a device clock the test sets,
// and parts to build panels from in code.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/events/GameEvents.h"
#include "game/toolkit/sdk/AdController.h"
#include "game/toolkit/tools/Loom.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/TipsEff.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

namespace panels_test {

class PanelsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Application::SetPlaying(true);
        game::Loom::initialized = false;
        ASSERT_TRUE(engine::PlayerPrefs::Open(dir.str()).ok);
        game::PlayerLocalData::ResetForTests();
        game::PlayerLocalData::PullData();
        game::EventManager<game::DataEvent>::SetListeners({});
        logId_ = engine::Debug::AddListener([this](bool, std::string_view line) { log.emplace_back(line); });
    }
    void TearDown() override {
        engine::Debug::RemoveListener(logId_);
        game::AdController::SetRewardedVideoSource(nullptr);
        game::TimeUtil::SetClockForTests(nullptr);
        game::EventManager<game::DataEvent>::SetListeners({});
        EngineTest::TearDown();
        game::PlayerLocalData::ResetForTests();
        engine::PlayerPrefs::Close();
        game::Loom::initialized = false;
    }

    /// The device clock from now on.
    static void SetClock(std::function<int64_t()> clock) { game::TimeUtil::SetClockForTests(std::move(clock)); }
    /// An ad service whose videos are watched while `watched` is set, counting the requests.
    void WatchVideos() {
        engine::GameObject::Create("Root")->AddComponent<game::AdController>()->Init();
        game::AdController::SetRewardedVideoSource([this](std::function<void(bool)> done) {
            ++videos;
            done(watched);
        });
    }
    bool Logged(const std::string& text) const {
        for (const std::string& line : log)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    /// The text on screen in the toast, or "" when none shows.
    static std::string Toast() {
        engine::GameObject* tips = game::TipsEff::Instance()->Tips.get();
        if (!tips || !tips->activeSelf() || tips->transform()->childCount() == 0) return {};
        auto* text = tips->transform()->GetChild(0)->GetComponent<engine::Text>();
        return text ? text->text() : std::string();
    }

    static engine::GameObject* Part(const std::string& name, engine::Transform* parent) {
        auto* go = engine::GameObject::Create(name, parent);
        go->AddComponent<engine::RectTransform>();
        return go;
    }
    static engine::Text* Label(const std::string& name, engine::Transform* parent) {
        return Part(name, parent)->AddComponent<engine::Text>();
    }
    static engine::Button* ButtonAt(const std::string& name, engine::Transform* parent) {
        return Part(name, parent)->AddComponent<engine::Button>();
    }
    /// A counter as the panels lay it out: an "icon" (where flying icons land) and the count text as
    /// child 1.
    static engine::Transform* Counter(const std::string& name, engine::Transform* panel) {
        auto* go = engine::GameObject::Create(name, panel);
        auto* icon = engine::GameObject::Create("icon", go->transform());
        icon->transform()->set_localPosition({100, 500, 0});
        Label("count", go->transform());
        return go->transform();
    }
    static std::string Count(const engine::Transform* counter) {
        return counter->GetChild(1)->GetComponent<engine::Text>()->text();
    }
    static std::string Count(const engine::Ref<engine::Transform>& counter) { return Count(counter.get()); }

    testing_support::TempDir dir;
    std::vector<std::string> log;
    int videos = 0;
    bool watched = true;

private:
    int logId_ = 0;
};

}  // namespace panels_test
