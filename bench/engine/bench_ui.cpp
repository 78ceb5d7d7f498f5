// A frame of a busy UI panel, headless: the canvas of bench/support/BusyCanvas.h (500 widgets,
// 2,000 glyphs) at the desktop's 405 x 720, each iteration doing what the frame loop does for it:
// the pointer's hit test (EventSystem::RaycastTopmost, topmost canvas down), then the draw list
// (Canvas::BuildDrawList: every rect synced to its parent, texts laid out where they changed, quads
// placed on the screen). Argument `scrolling`: 0 one score changes a frame, 1 the grid also moves
// (every rect below it moves). Reports the median frame (ms) beside the mean.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/support/BusyCanvas.h"
#include "engine/core/Engine.h"
#include "engine/render/Screen.h"
#include "engine/ui/EventSystem.h"

namespace {

void BM_UiBusyPanelFrame(benchmark::State& state) {
    using namespace engine;
    Engine::Instance().Reset();
    Screen::SetResolution(405, 720);
    bench_support::BusyCanvas panel;
    panel.Build();
    const bool scrolling = state.range(0) != 0;
    for (int i = 0; i < 10; ++i) {  // glyphs rastered, layouts made
        panel.Tick(scrolling);
        panel.canvas->BuildDrawList();
    }
    std::vector<double> ms;
    int hits = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        panel.Tick(scrolling);
        if (EventSystem::RaycastTopmost({120.0f + static_cast<float>(panel.frame % 200), 400.0f})) ++hits;
        panel.canvas->BuildDrawList();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["widgets"] = panel.widgets;
    state.counters["glyphs"] = panel.Glyphs();
    state.counters["quads"] = static_cast<double>(panel.canvas->drawList().size());
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(ms.size());
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    Engine::Instance().Reset();
    Screen::ResetResolution();
}

BENCHMARK(BM_UiBusyPanelFrame)->ArgName("scrolling")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
