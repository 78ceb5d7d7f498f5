// One headless frame of a busy scene: objects on a grid 100 wide, the first of them with a behaviour
// whose Update counts, and the first of them moved by looping tweens (+1 in Y over 2 s, linear).
// Arguments: objects, behaviours, tweens. 10,000 / 10,000 / 1,000 is the reference scene; 1k and 100k
// show how the per-object cost scales (per_object: the frame over the object count), the others
// split the cost between the behaviour loop and the tween stage.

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
    const int objects = static_cast<int>(state.range(0));
    const int behaviours = static_cast<int>(state.range(1));
    const int tweens = static_cast<int>(state.range(2));
    Engine& eng = Engine::Instance();
    eng.Reset();
    std::vector<Transform*> cells;
    std::vector<Counter*> counters;
    cells.reserve(static_cast<size_t>(objects));
    for (int k = 0; k < objects; ++k) {
        GameObject* go = GameObject::Create("cell");
        go->transform()->set_position({static_cast<float>(k / 100), 0.0f, static_cast<float>(k % 100)});
        cells.push_back(go->transform());
        if (static_cast<int>(counters.size()) < behaviours) counters.push_back(go->AddComponent<Counter>());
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
    state.counters["per_object"] =
        benchmark::Counter(objects, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (tweens > 0) {
        float y = cells[tweens - 1]->position().y;
        if (!(y >= 0.0f && y <= 1.0f) || y == 0.0f) state.SkipWithError("the tweens did not move their objects");
    }
    eng.Reset();
}
BENCHMARK(BM_Frame)
    ->ArgNames({"objects", "behaviours", "tweens"})
    ->Args({1000, 1000, 100})
    ->Args({10000, 10000, 1000})
    ->Args({100000, 100000, 10000})
    ->Args({10000, 10000, 0})
    ->Args({100000, 100000, 0})
    ->Args({10000, 0, 1000})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
