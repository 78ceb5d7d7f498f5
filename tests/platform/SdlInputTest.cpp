// SDL's events reach the engine as its input: buttons and fingers at screen pixels of the
// letterboxed view, keys once per press (auto-repeat is no press), the back key as Escape.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "engine/input/Input.h"
#include "platform/sdl/SdlInput.h"
#include "support/EngineTest.h"

using engine::Input;
using engine::KeyCode;

namespace {

// Hands made-up SDL events to platform::SdlInput and checks what engine::Input then reports. The
// tests go the same way: Handle() takes an event, Frame() steps the engine, and only then are the
// Input queries read. Positions go through box_, whose window is wider than the view, so a missing
// offset or an unflipped y would show. MapKey() is checked directly, with no frame.
class SdlInputTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The view is 720 * 9 / 16 = 405 wide; half of the 405 left over is 202.5, and the left
        // bar takes 202 of it.
        box_.Update(810, 720, 810, 720);  // a wide window: the view is x 202..607
    }
    static SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event Key(Uint32 type, SDL_Keycode key, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
    // x and y are fractions of the window from its top left, not pixels as for the mouse.
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }

    // Must stay above input_, which is built from it; SetUp() updates the box after that, and the
    // expected positions rely on input_ seeing the update.
    platform::Letterbox box_;
    platform::SdlInput input_{box_};
};

TEST_F(SdlInputTest, MouseButtonIsThePrimaryPointerAtViewPixels) {
    input_.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 202 + 100, 720 - 50));
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), engine::Vector3(100, 50, 0));
    input_.Handle(Mouse(SDL_MOUSEBUTTONUP, 202 + 100, 720 - 50));
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));

    // Mouse events SDL makes up from a finger are left to the finger's own events.
    input_.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 300, 300, SDL_TOUCH_MOUSEID));
    Frame();
    // The point lies inside the view and the button is already up, so only the touch id can keep
    // this press out.
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(SdlInputTest, FingersAreTouchesWithSmallIds) {
    input_.Handle(Finger(SDL_FINGERDOWN, 7001, 0.5f, 0.5f));
    input_.Handle(Finger(SDL_FINGERDOWN, 7002, 0.5f, 0.25f));
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(0).position, engine::Vector2(405.0f - 202.0f, 360));
    // 0.25 * 720 = 180 from the top is 720 - 180 = 540 from the bottom.
    EXPECT_EQ(Input::GetTouch(1).position, engine::Vector2(405.0f - 202.0f, 540));
    input_.Handle(Finger(SDL_FINGERUP, 7001, 0.5f, 0.5f));
    Frame();
    // x is 0.1 * 810 = 81, in the left bar: a finger outside the view still counts as a touch.
    input_.Handle(Finger(SDL_FINGERDOWN, 7003, 0.1f, 0.1f));
    Frame();
    bool reused = false;
    for (const engine::Touch& t : Input::touches()) reused |= t.fingerId == 0 && t.phase == engine::TouchPhase::Began;
    EXPECT_TRUE(reused) << "a new finger takes the lowest free id";
}

TEST_F(SdlInputTest, KeysPressOncePerPressAndBackIsEscape) {
    input_.Handle(Key(SDL_KEYDOWN, SDLK_SPACE));
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    input_.Handle(Key(SDL_KEYDOWN, SDLK_SPACE, /*repeat=*/true));
    Frame();
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space)) << "auto-repeat is not a press";
    input_.ReleaseAll();
    Frame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space)) << "losing focus lets go of held keys";

    // The last row is a key the engine gets no code for: it maps to None.
    struct Case {
        SDL_Keycode sdl;
        KeyCode engine;
    } cases[] = {{SDLK_ESCAPE, KeyCode::Escape},  {SDLK_AC_BACK, KeyCode::Escape}, {SDLK_b, KeyCode::B},
                 {SDLK_SPACE, KeyCode::Space},    {SDLK_7, KeyCode::Alpha7},       {SDLK_F5, KeyCode::F5},
                 {SDLK_LEFT, KeyCode::LeftArrow}, {SDLK_CAPSLOCK, KeyCode::None}};
    for (const Case& c : cases) EXPECT_EQ(platform::SdlInput::MapKey(c.sdl), c.engine) << SDL_GetKeyName(c.sdl);
}

}  // namespace
