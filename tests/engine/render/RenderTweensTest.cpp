// The rendering and audio tween shortcuts animate their property and end quietly with their target.

#include <gtest/gtest.h>

#include "engine/audio/AudioTweens.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTweens.h"
#include "engine/tween/Tweens.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Starts tweens on a material, a camera, a light and an audio source, then steps frames to see the
// values move, arrive and stop. The shortcuts take raw pointers and do not keep their target
// alive, so the second test drops the material while its tween is still running.
class RenderTweensTest : public testing_support::EngineTest {};

TEST_F(RenderTweensTest, ShortcutsReachTheirEndValues) {
    auto material = std::make_shared<Material>();
    auto* camera = GameObject::Create("Main")->AddComponent<Camera>();
    auto* light = camera->gameObject()->AddComponent<Light>();
    auto* source = camera->gameObject()->AddComponent<AudioSource>();
    DOColor(material.get(), Color::red(), 0.5f)->SetEase(Ease::Linear);
    // Names another property than the tween above, so the two run on one material without
    // disturbing each other.
    DOColor(material.get(), Color::blue(), "_EmissionColor", 0.5f);
    DOColor(camera, Color::black(), 0.5f);
    DOFieldOfView(camera, 40.0f, 0.5f)->SetEase(Ease::Linear);
    DOIntensity(light, 0.0f, 0.5f);
    DOFade(source, 0.0f, 0.5f);
    // About 0.27 s of the 0.5 s: the linear field of view must be strictly between its ends.
    Frames(16);
    EXPECT_GT(camera->fieldOfView(), 40.0f);
    EXPECT_LT(camera->fieldOfView(), 60.0f);
    // 36 frames make 0.6 s, past the end of the tweens.
    Frames(20);
    EXPECT_EQ(material->color(), Color::red());
    EXPECT_EQ(material->GetColor("_EmissionColor"), Color::blue());
    EXPECT_EQ(camera->backgroundColor(), Color::black());
    EXPECT_FLOAT_EQ(camera->fieldOfView(), 40.0f);
    EXPECT_FLOAT_EQ(light->intensity(), 0.0f);
    EXPECT_FLOAT_EQ(source->volume(), 0.0f);
}

TEST_F(RenderTweensTest, TweenOfAReleasedMaterialStopsQuietly) {
    auto material = std::make_shared<Material>();
    TweenPtr fade = DOFade(material.get(), 0.0f, 1.0f);
    Frames(10);
    EXPECT_TRUE(Tweens::IsTweening(material.get()));
    // Drops the only owner, so the material is destroyed in mid-tween.
    material.reset();
    Frames(60);  // would write to freed memory if the tween did not check its target
    // `fade` keeps the tween object itself alive, so its state can still be asked after it ended.
    EXPECT_FALSE(fade->IsActive());
}

}  // namespace
