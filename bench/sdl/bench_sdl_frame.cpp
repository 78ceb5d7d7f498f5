// Desktop frames at 405 x 720: 500 cubes in view under a camera, a directional light and linear
// fog, each frame an engine step, the GL draw, the letterbox blit and the swap, finished on the
// device (glFinish) so that a software renderer's deferred work is counted. Reports the median and
// the 99th percentile of the frame times (ms) beside Google Benchmark's mean.
// Arguments: materials (1: all cubes share one material, batched into one instanced call;
// 500: every cube has its own material instance, one call each), spinning (1: every cube turns
// each frame, so every model matrix changes).
// Runs on the X server in DISPLAY, else on SDL's offscreen driver.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "platform/sdl/SdlApp.h"

namespace {

using namespace engine;

void BuildScene(int materials, std::vector<Transform*>& cubes) {
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->set_tag("MainCamera");
    camGo->transform()->set_position({0, 22, -11});
    camGo->transform()->set_eulerAngles({55, 0, 0});
    camGo->AddComponent<Camera>()->set_backgroundColor({0.1f, 0.1f, 0.3f});
    GameObject* sun = GameObject::Create("Directional Light");
    sun->transform()->set_eulerAngles({50, -30, 0});
    sun->AddComponent<Light>();
    RenderSettings::set_fog(true);
    RenderSettings::set_fogMode(FogMode::Linear);
    RenderSettings::set_fogColor({0.8f, 0.8f, 0.8f});
    RenderSettings::set_fogStartDistance(20);
    RenderSettings::set_fogEndDistance(60);

    auto shared = std::make_shared<Material>("Standard", "Cube");
    shared->set_color({1.0f, 0.69f, 0.19f});
    // 20 x 25 cubes on the ground in front of the camera, all inside the view.
    for (int i = 0; i < 500; ++i) {
        GameObject* cube = CreatePrimitive(PrimitiveType::Cube);
        cube->transform()->set_position(
            {static_cast<float>(i % 20) * 0.6f - 5.7f, 0, static_cast<float>(i / 20) * 0.6f - 7.2f});
        cube->transform()->set_localScale({0.45f, 0.45f, 0.45f});
        auto* r = cube->GetComponent<MeshRenderer>();
        r->set_sharedMaterial(shared);
        if (materials > 1) r->material()->set_color({static_cast<float>(i % 7) / 7.0f, 0.5f, 0.5f});
        cubes.push_back(cube->transform());
    }
}

void BM_SdlFrame500Cubes(benchmark::State& state) {
    Engine::Instance().Reset();
    platform::SdlApp app;
    platform::SdlAppOptions options;
    options.offscreen = !platform::DisplayAvailable();
    options.audio = false;
    platform::SdlResult init = app.Init(options);
    if (!init.success) {
        state.SkipWithError(init.error.c_str());
        return;
    }
    std::vector<Transform*> cubes;
    BuildScene(static_cast<int>(state.range(0)), cubes);
    const bool spinning = state.range(1) != 0;
    for (int i = 0; i < 30; ++i) app.Frame(1.0f / 60);  // uploads and warm caches
    glFinish();

    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(state.max_iterations));
    float angle = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (spinning) {
            angle += 1.0f;
            for (Transform* t : cubes) t->set_eulerAngles({0, angle, 0});
        }
        app.Frame(1.0f / 60);
        glFinish();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    const platform::GlRenderer::Stats stats = app.renderer().stats();
    if (stats.culled != 0) state.SkipWithError("some cubes are outside the view");
    app.Shutdown();
    Engine::Instance().Reset();

    std::sort(ms.begin(), ms.end());
    auto pct = [&](double p) {
        return ms[std::min(ms.size() - 1, static_cast<size_t>(p * static_cast<double>(ms.size())))];
    };
    state.counters["median_ms"] = pct(0.5);
    state.counters["p99_ms"] = pct(0.99);
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["instances"] = stats.instances;
    state.SetLabel(options.offscreen ? "offscreen" : "x11");
}

BENCHMARK(BM_SdlFrame500Cubes)
    ->ArgNames({"materials", "spinning"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({500, 0})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
