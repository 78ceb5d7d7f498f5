// Cost of physics in a level: a line (a dynamic unit box moved by code, rotation frozen) running on
// a floor of static boxes past trigger volumes, with one ground ray cast per fixed step.
//   PhysicsFrame_Level/colliders:       one 0.02 s frame (one fixed step) of a settled level of 530 to
//                                       53,000 static colliders (a floor five wide, triggers along it).
//   PhysicsLoad_Level/colliders:        loading that level: objects, colliders, the physics world's build.
//   PhysicsFirstFrames_Level/colliders: the first ten frames after the load (into a fresh engine, or
//                                       again into a running one), next to the settled frame.
//   PhysicsRun60s_Path300:              a 60 s run of 1/60 s frames and 1/60 s fixed steps (3,600 steps)
//                                       on a 300-cell turning path; reports game seconds simulated per
//                                       wall-clock second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/PhysicsWorld.h"

using namespace engine;

namespace {

constexpr float kSpeed = 10.0f;

GameObject* Box(Vector3 position, bool trigger) {
    GameObject* go = GameObject::Create(trigger ? "Trigger" : "Floor");
    go->transform()->set_position(position);
    go->AddComponent<BoxCollider>()->set_isTrigger(trigger);
    return go;
}

// What the line does with physics each step: the ground test, and counting the volumes it enters.
class Probe : public MonoBehaviour {
public:
    int airborneSteps = 0;
    int entered = 0;
    int steps = 0;
    void FixedUpdate() override {
        ++steps;
        if (!Physics::Raycast(transform()->position(), Vector3::down(), 0.65f)) ++airborneSteps;
    }
    void OnTriggerEnter(Collider*) override { ++entered; }
};

// Straight ahead along +Z; back to the start of the floor before its end.
class StraightDriver : public MonoBehaviour {
public:
    float end = 990.0f;
    void Update() override {
        Vector3 p = transform()->position();
        p.z += kSpeed * Time::deltaTime();
        if (p.z > end) p.z = 10.0f;
        transform()->set_position(p);
    }
};

// Along a polyline of cell centres, turning at each corner; back to the start at the end.
class PathDriver : public MonoBehaviour {
public:
    std::vector<Vector3> corners;  // y ignored: the height is the physics' business
    void Update() override {
        travelled_ += kSpeed * Time::deltaTime();
        float s = travelled_;
        for (size_t i = 0; i + 1 < corners.size(); ++i) {
            const Vector3 a = corners[i], b = corners[i + 1];
            const float length = (b - a).magnitude();
            if (s <= length) {
                const Vector3 dir = (b - a) / length;
                const Vector3 p = a + dir * s;
                transform()->set_position({p.x, transform()->position().y, p.z});
                transform()->set_rotation(Quaternion::LookRotation(dir));
                return;
            }
            s -= length;
        }
        travelled_ = 0;
        transform()->set_position({corners[0].x, transform()->position().y, corners[0].z});
    }

private:
    float travelled_ = 0;
};

Probe* AddLine(Vector3 position) {
    GameObject* line = GameObject::Create("Line");
    line->transform()->set_position(position);
    PhysicMaterial slippery;
    slippery.dynamicFriction = slippery.staticFriction = 0.0f;
    slippery.frictionCombine = PhysicMaterialCombine::Minimum;
    line->AddComponent<BoxCollider>()->set_material(slippery);
    line->AddComponent<Rigidbody>()->set_freezeRotation(true);
    return line->AddComponent<Probe>();
}

// A level of about `colliders` static colliders, the way a line-runner level lies out: a floor five
// boxes wide, one row per metre, and a trigger every 3.3 rows (5.3 colliders per row). Built by a
// scene source, so that it arrives the way a level does: in one scene load.
class LevelSource final : public SceneSource {
public:
    int colliders = 530;
    Probe* probe = nullptr;
    double commitSeconds = 0;
    bool CanLoad(const std::string& name) const override { return name == "Level"; }
    bool Build(const std::string&, Scene*, std::string*) override {
        const int rows = colliders * 10 / 53;
        for (int z = 0; z < rows; ++z)
            for (int x = -2; x <= 2; ++x) Box({float(x), -0.5f, float(z)}, false);
        const int triggers = rows * 3 / 10;
        for (int i = 0; i < triggers; ++i) Box({0.0f, 0.5f, 5.0f + i * (float(rows - 10) / float(triggers))}, true);
        probe = AddLine({0.0f, 0.501f, 1.0f});
        probe->gameObject()->AddComponent<StraightDriver>()->end = float(rows - 10);
        // The physics world's part of the load, on its own (the load would run it next).
        const auto start = std::chrono::steady_clock::now();
        detail::PhysicsWorld::Instance().CommitStatics();
        commitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return true;
    }
};

// A fresh engine with the level of `colliders` loaded; the probe is the line's.
Probe* LoadLevel(int colliders) {
    Engine::Instance().Reset();
    auto source = std::make_shared<LevelSource>();
    source->colliders = colliders;
    SceneManager::SetSceneSource(source);
    SceneManager::LoadScene("Level");
    return source->probe;
}

// Long enough for a broadphase that settles over time to have settled.
constexpr int kSettleFrames = 400;

// One 0.02 s frame (one fixed step) of a settled level, by static collider count.
void PhysicsFrame_Level(benchmark::State& state) {
    Engine& engine = Engine::Instance();
    Probe* probe = LoadLevel(static_cast<int>(state.range(0)));
    engine.RunFrames(kSettleFrames, 0.02f);
    const int airborne0 = probe->airborneSteps, entered0 = probe->entered;

    for (auto _ : state) engine.Step(0.02f);

    state.counters["colliders"] = static_cast<double>(detail::PhysicsWorld::Instance().colliderCount());
    state.counters["airborne_steps"] = probe->airborneSteps - airborne0;
    state.counters["triggers_entered"] = probe->entered - entered0;
    engine.Reset();
}
BENCHMARK(PhysicsFrame_Level)
    ->ArgName("colliders")
    ->Arg(530)
    ->Arg(5300)
    ->Arg(15900)
    ->Arg(53000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Loading the level: making its objects and colliders and bringing them into the physics world
// (static_build_ms: that last part).
void PhysicsLoad_Level(benchmark::State& state) {
    const int colliders = static_cast<int>(state.range(0));
    double commit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Engine::Instance().Reset();
        auto source = std::make_shared<LevelSource>();
        source->colliders = colliders;
        SceneManager::SetSceneSource(source);
        state.ResumeTiming();
        SceneManager::LoadScene("Level");
        commit += source->commitSeconds;
    }
    state.counters["per_collider"] =
        benchmark::Counter(colliders, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The static colliders into the broadphase: the rest is making the objects and their colliders.
    state.counters["static_build_ms"] = commit * 1e3 / static_cast<double>(state.iterations());
    Engine::Instance().Reset();
}
BENCHMARK(PhysicsLoad_Level)
    ->ArgName("colliders")
    ->Arg(530)
    ->Arg(5300)
    ->Arg(15900)
    ->Arg(53000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The first ten frames after the level loads (the time reported), against the same level settled.
// fresh_engine 1: the level is the first thing the engine runs; 0: it is loaded again (a single-mode
// load, the previous level unloaded and freed with the load) into an engine that has been running it.
// worst_vs_settled: the costliest of the ten over the median of 21 settled frames (settled_worst_us:
// the costliest of those, where the line meets new floor boxes), each the median over the loads of
// the run (nine); worst_first_frame: which of the ten was most often the costliest.
// Every frame is timed alike, back to back on the engine's clock (manual time): pausing the
// benchmark's own timer between the load and the first frame would put its system calls there and
// nowhere else.
void PhysicsFirstFrames_Level(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Engine& engine = Engine::Instance();
    auto frame = [&engine] {
        const auto start = Clock::now();
        engine.Step(0.02f);
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    };
    const bool fresh = state.range(1) != 0;
    std::vector<double> worst, settled, settledWorst;
    std::vector<int> worstFrame(10, 0);
    for (auto _ : state) {
        LoadLevel(static_cast<int>(state.range(0)));
        if (!fresh) {
            engine.RunFrames(kSettleFrames, 0.02f);
            SceneManager::LoadScene("Level");
            engine.FlushDestroyed();
        }
        double first = 0, total = 0;
        size_t costliest = 0;
        for (size_t i = 0; i < 10; ++i) {
            const double us = frame();
            total += us;
            if (us > first) {
                first = us;
                costliest = i;
            }
        }
        state.SetIterationTime(total * 1e-6);
        ++worstFrame[costliest];
        engine.RunFrames(kSettleFrames, 0.02f);
        std::vector<double> later;
        for (int i = 0; i < 21; ++i) later.push_back(frame());
        std::nth_element(later.begin(), later.begin() + 10, later.end());
        worst.push_back(first);
        settled.push_back(later[10]);
        settledWorst.push_back(*std::max_element(later.begin(), later.end()));
        engine.Reset();
    }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    state.counters["worst_first_us"] = median(worst);
    state.counters["settled_us"] = median(settled);
    state.counters["settled_worst_us"] = median(settledWorst);
    state.counters["worst_vs_settled"] = median(worst) / median(settled);
    // The frame most often the costliest of the ten (0: the first step; 1: the line's first contacts).
    state.counters["worst_first_frame"] =
        static_cast<double>(std::max_element(worstFrame.begin(), worstFrame.end()) - worstFrame.begin());
}
BENCHMARK(PhysicsFirstFrames_Level)
    ->ArgNames({"colliders", "fresh_engine"})
    ->ArgsProduct({{530, 5300, 15900, 53000}, {1, 0}})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(9)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// 300 cells in legs of five, alternating +Z and +X, a trigger on each leg's last cell.
Probe* BuildPath() {
    std::vector<Vector3> corners{{0, 0, 0}};
    Vector3 cell{0, 0, 0};
    for (int leg = 0; leg < 60; ++leg) {
        const Vector3 step = leg % 2 == 0 ? Vector3(0, 0, 1) : Vector3(1, 0, 0);
        for (int i = 0; i < 5; ++i) {
            if (leg > 0 || i > 0) cell += step;
            Box({cell.x, -0.5f, cell.z}, false);
        }
        Box({cell.x, 0.5f, cell.z}, true);
        corners.push_back(cell);
    }
    Probe* probe = AddLine({0.0f, 0.5f, 0.0f});
    probe->gameObject()->AddComponent<PathDriver>()->corners = corners;
    return probe;
}

void PhysicsRun60s_Path300(benchmark::State& state) {
    Engine& engine = Engine::Instance();
    int airborne = 0, entered = 0;
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine.Reset();
        // Fixed steps at the frame rate, as a 60 fps game would set them.
        Time::set_fixedDeltaTime(1.0f / 60.0f);
        Probe* probe = BuildPath();
        state.ResumeTiming();
        engine.RunFrames(3600, 1.0f / 60.0f);
        state.PauseTiming();
        airborne += probe->airborneSteps;
        entered += probe->entered;
        steps += probe->steps;
        engine.Reset();
        state.ResumeTiming();
    }
    state.counters["game_s_per_wall_s"] = benchmark::Counter(60.0 * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["airborne_steps"] = benchmark::Counter(airborne, benchmark::Counter::kAvgIterations);
    state.counters["triggers_entered"] = benchmark::Counter(entered, benchmark::Counter::kAvgIterations);
    state.counters["fixed_steps"] = benchmark::Counter(steps, benchmark::Counter::kAvgIterations);
}
BENCHMARK(PhysicsRun60s_Path300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
