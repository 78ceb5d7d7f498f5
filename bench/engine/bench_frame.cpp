// One headless frame of a busy scene: objects on a 100 x 100 grid, each with a behaviour whose
// Update counts, and the first of them moved by looping tweens (+1 in Y over 2 s, linear).
// Arguments: behaviours, tweens. 10,000 / 1,000 is the reference scene; the other two split its
// cost between the behaviour loop and the tween stage.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tweens.h"

namespace {

class Counter final : public engine::MonoBehaviour {
public:
    void Update() override { ++count; }
    long long count = 0;
};

void BM_Frame(benchmark::State& state) {
    using namespace engine;
    const int behaviours = static_cast<int>(state.range(0));
    const int tweens = static_cast<int>(state.range(1));
    Engine& eng = Engine::Instance();
    eng.Reset();
    std::vector<Transform*> cells;
    std::vector<Counter*> counters;
    cells.reserve(10000);
    for (int i = 0; i < 100; ++i) {
        for (int j = 0; j < 100; ++j) {
            GameObject* go = GameObject::Create("cell");
            go->transform()->set_position({static_cast<float>(i), 0.0f, static_cast<float>(j)});
            cells.push_back(go->transform());
            if (static_cast<int>(counters.size()) < behaviours) counters.push_back(go->AddComponent<Counter>());
        }
    }
    for (int i = 0; i < tweens; ++i)
        DOMoveY(cells[i], 1.0f, 2.0f)->SetRelative()->SetEase(Ease::Linear)->SetLoops(-1, LoopType::Restart);
    eng.Step(1.0f / 60.0f);  // Starts run and the tweens capture their start values

    for (auto _ : state) eng.Step(1.0f / 60.0f);

    long long updates = 0;
    for (Counter* c : counters) updates += c->count;
    const double frames = static_cast<double>(state.iterations() + 1);
    state.counters["updates_per_frame"] = static_cast<double>(updates) / frames;
    state.counters["tweens"] = Tweens::TotalPlaying();
    if (tweens > 0) {
        float y = cells[tweens - 1]->position().y;
        if (!(y >= 0.0f && y <= 1.0f) || y == 0.0f) state.SkipWithError("the tweens did not move their objects");
    }
    eng.Reset();
}
BENCHMARK(BM_Frame)
    ->ArgNames({"behaviours", "tweens"})
    ->Args({10000, 1000})
    ->Args({10000, 0})
    ->Args({0, 1000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
