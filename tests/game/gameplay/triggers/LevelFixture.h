#pragma once
// A small level for the trigger, prop and lens tests: a game manager, the player's line named
// "Line" (with its trail parent "rootTail", a tail template and a trigger-sized box collider) and
// helpers to build volumes, let objects enter them and step game seconds.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/data/PlayerLocalData.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LineController.h"
#include "support/EngineTest.h"

namespace level_test {

class LevelFixture : public testing_support::EngineTest {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        EngineTest::SetUp();
        game::PlayerLocalData::playerdata.UseSkin = 0;
        manager = game::GameManager::Instance();
        engine::GameObject::Create("rootTail");
        // Ground under the line, so that it stays in Move instead of falling.
        floor = engine::GameObject::Create("Floor");
        floor->transform()->set_position({0, -0.5f, 0});
        floor->AddComponent<engine::BoxCollider>()->set_size({4000, 1, 4000});
        tailTemplate = engine::GameObject::Create("TailTemplate");
        tailTemplate->SetActive(false);

        // Made inactive so that its fields are in place before it wakes, as a level file does.
        lineObject = engine::GameObject::Create("Line");
        lineObject->SetActive(false);
        lineObject->transform()->set_position({0, 0.5f, 0});
        lineObject->AddComponent<engine::BoxCollider>();
        auto* body = lineObject->AddComponent<engine::Rigidbody>();
        body->set_isKinematic(true);
        body->set_useGravity(false);
        line = lineObject->AddComponent<game::LineController>();
        line->mainObjects.Tail = tailTemplate;
        line->mainObjects.Tail2 = tailTemplate;
        line->mainObjects.Speed = 0.0f;  // standing still unless a test lets it run
        lineObject->SetActive(true);
        line->lineStatus = game::LineController::Move;
        engine::Physics::SyncTransforms();
    }

    void TearDown() override {
        game::PlayerLocalData::playerdata.UseSkin = 0;
        EngineTest::TearDown();
    }

    /// An object with a box collider, as every volume and mover in a level has.
    static engine::GameObject* MakeBody(const std::string& name, engine::Transform* parent = nullptr) {
        engine::GameObject* go = engine::GameObject::Create(name, parent);
        go->AddComponent<engine::BoxCollider>();
        return go;
    }

    /// Lets `who` enter `volume`'s trigger (the callback the physics step makes).
    static void Enter(engine::MonoBehaviour* volume, engine::GameObject* who) {
        volume->OnTriggerEnter(who->GetComponent<engine::Collider>());
    }

    /// Steps whole frames covering `seconds` of game time.
    static void Seconds(float seconds) { Frames(static_cast<int>(std::lround(seconds / kFrame))); }

    game::GameManager* manager = nullptr;
    engine::GameObject* lineObject = nullptr;
    game::LineController* line = nullptr;
    engine::GameObject* tailTemplate = nullptr;
    engine::GameObject* floor = nullptr;
};

}  // namespace level_test
