#pragma once
// A test fixture that starts and ends every test with a fresh engine (no scenes, no routines, time 0).

#include <gtest/gtest.h>

#include "engine/core/Engine.h"

namespace testing_support {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Engine::Instance().Reset(); }
    void TearDown() override { engine::Engine::Instance().Reset(); }

    static void Frames(int n, float dt = 1.0f / 60.0f) { engine::Engine::Instance().RunFrames(n, dt); }
    static void Frame(float dt = 1.0f / 60.0f) { engine::Engine::Instance().Step(dt); }
};

}  // namespace testing_support
