// The skins panel over the first level, Minuet, on the desktop at 405 x 720, next to the diamond
// shop (a small dialog) in the same run, so that the numbers compare: frames of the level alone,
// with the skins panel over it (its list, thirteen running previews, one of them moving) and with
// the diamond shop over it, and with the skins panel whose previews stand still (their components
// off: what the running lines cost), by turns, each finished on the device (glFinish).
// Reports medians (ms), what each panel adds to a level frame, and the 2D pass's draw calls and
// quads with each. Runs on the X server in DISPLAY, else on SDL's offscreen driver; needs the
// built resources.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/MinuetWindow.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "game/gameplay/GameManager.h"
#include "game/ui/UIBase.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/SkinPreview.h"
#include "platform/sdl/SdlApp.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench_support::Median;

void BM_SkinPanelOverMinuet(benchmark::State& state) {
    using namespace engine;
    using game::UIManager;
    bench_support::MinuetWindow window;
    if (const std::string why = window.Start(CADENZO_RESOURCES_DIR, "cadenzo_bench_skin_panel"); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    platform::SdlApp& app = window.app;

    UIManager* ui = UIManager::Instance();
    game::UIBase* skins = ui->ShowPanel(UIManager::SKINPANEL, false);
    game::UIBase* shop = ui->ShowPanel(UIManager::DIAMONDPANEL, false);
    if (!skins || !shop) {
        state.SkipWithError("the panels were not made");
        window.Stop();
        return;
    }
    auto only = [&](game::UIBase* shown) {
        skins->gameObject()->SetActive(shown == skins);
        shop->gameObject()->SetActive(shown == shop);
    };
    for (game::UIBase* p : {skins, shop}) {  // uploads, glyphs at the screen's size
        only(p);
        for (int i = 0; i < 30; ++i) app.Frame(1.0f / 60);
    }
    glFinish();

    std::vector<game::SkinPreview*> previews;
    for (game::SkinPreview* p : skins->GetComponentsInChildren<game::SkinPreview>(true)) previews.push_back(p);
    std::vector<double> level, withSkins, withShop, stillSkins;
    platform::UiRenderer::Stats skinStats, shopStats;
    auto timed = [&] {
        const auto t0 = Clock::now();
        app.Frame(1.0f / 60);
        glFinish();
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    // By turns, twenty frames each: the bare level, the skins panel (its preview cycle running, one
    // preview moving), the shop, the skins panel standing still; the first frame after a change is not timed (opening a
    // panel is not what is measured).
    std::vector<double>* phases[4] = {&level, &withSkins, &withShop, &stillSkins};
    game::UIBase* shown[4] = {nullptr, skins, shop, skins};
    int frame = 0, phase = -1;
    for (auto _ : state) {
        const int now = frame++ / 20 % 4;
        if (now != phase) {
            phase = now;
            only(shown[phase]);
            for (game::SkinPreview* p : previews) p->set_enabled(phase != 3);
            app.Frame(1.0f / 60);
        }
        phases[phase]->push_back(timed());
        if (phase == 1) skinStats = app.uiRenderer().stats();
        if (phase == 2) shopStats = app.uiRenderer().stats();
    }
    const bool x11 = window.x11();
    window.Stop();

    const double l = Median(level), s = Median(withSkins), d = Median(withShop), still = Median(stillSkins);
    state.counters["level_ms"] = l;
    state.counters["skins_ms"] = s;
    state.counters["shop_ms"] = d;
    state.counters["skins_still_ms"] = still;
    state.counters["skins_added_per_level"] = l > 0 ? (s - l) / l : 0;
    state.counters["shop_added_per_level"] = l > 0 ? (d - l) / l : 0;
    state.counters["skins_draw_calls"] = skinStats.drawCalls;
    state.counters["skins_quads"] = skinStats.quads;
    state.counters["shop_quads"] = shopStats.quads;
    state.SetLabel(x11 ? "x11" : "offscreen");
}

BENCHMARK(BM_SkinPanelOverMinuet)->Iterations(800)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
