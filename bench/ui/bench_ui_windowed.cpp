// The busy panel (bench/support/BusyCanvas.h: 500 widgets, 2,000 glyphs) drawn on the desktop at
// 405 x 720 over the first level, Minuet, while its line runs by itself, all in one run so that the
// numbers compare: each iteration times
//   level:       a frame of the level alone (the panel's canvas inactive),
//   level_ui:    a frame of the level with the panel over it (draw lists and the 2D pass included),
//   ui_pass:     the 2D pass alone, drawing the panel's lists once more over that frame,
// each an engine step (or the pass), the GL work and the swap, finished on the device (glFinish),
// so a software renderer's deferred work is counted. Reports medians (ms), the pass's share of a
// level frame, and the pass's draw calls and quads.
// Runs on the X server in DISPLAY, else on SDL's offscreen driver; needs the built resources.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/BusyCanvas.h"
#include "bench/support/MinuetWindow.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "game/gameplay/GameManager.h"
#include "platform/sdl/SdlApp.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench_support::Median;

void BM_UiPanelOverMinuet(benchmark::State& state) {
    using namespace engine;
    bench_support::MinuetWindow window;
    if (const std::string why = window.Start(CADENZO_RESOURCES_DIR, "cadenzo_bench_ui"); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    platform::SdlApp& app = window.app;

    bench_support::BusyCanvas panel;
    panel.Build();
    GameObject* panelObject = panel.canvas->gameObject();
    for (int i = 0; i < 30; ++i) {  // uploads, glyphs at the screen's size
        panel.Tick(false);
        app.Frame(1.0f / 60);
    }
    glFinish();

    std::vector<double> level, levelUi, pass;
    platform::UiRenderer::Stats ui;
    auto timed = [](auto&& f) {
        const auto t0 = Clock::now();
        f();
        glFinish();
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    for (auto _ : state) {
        panelObject->SetActive(false);
        level.push_back(timed([&] { app.Frame(1.0f / 60); }));
        panelObject->SetActive(true);
        panel.Tick(false);
        levelUi.push_back(timed([&] { app.Frame(1.0f / 60); }));
        ui = app.uiRenderer().stats();
        pass.push_back(timed([&] { app.uiRenderer().Render(); }));
    }
    const bool x11 = window.x11();
    window.Stop();

    const double l = Median(level), lu = Median(levelUi), p = Median(pass);
    state.counters["level_ms"] = l;
    state.counters["level_ui_ms"] = lu;
    state.counters["ui_pass_ms"] = p;
    state.counters["pass_per_level"] = l > 0 ? p / l : 0;
    state.counters["added_per_level"] = l > 0 ? (lu - l) / l : 0;
    state.counters["draw_calls"] = ui.drawCalls;
    state.counters["quads"] = ui.quads;
    state.SetLabel(x11 ? "x11" : "offscreen");
}

BENCHMARK(BM_UiPanelOverMinuet)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
