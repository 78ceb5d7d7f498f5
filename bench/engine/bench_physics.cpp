// Cost of physics in a level: a line (a dynamic unit box moved by code, rotation frozen) running on
// a floor of static boxes past trigger volumes, with one ground ray cast per fixed step.
//   PhysicsFrame_Floor5000: one 0.02 s frame (one fixed step) on a 5 x 1,000 floor with 300 triggers.
//   PhysicsRun60s_Path300:  a 60 s run of 1/60 s frames on a 300-cell turning path; reports game
//                           seconds simulated per wall-clock second.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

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
    void FixedUpdate() override {
        if (!Physics::Raycast(transform()->position(), Vector3::down(), 0.65f)) ++airborneSteps;
    }
    void OnTriggerEnter(Collider*) override { ++entered; }
};

// Straight ahead along +Z; back to the start of the floor before its end.
class StraightDriver : public MonoBehaviour {
public:
    void Update() override {
        Vector3 p = transform()->position();
        p.z += kSpeed * Time::deltaTime();
        if (p.z > 990.0f) p.z = 10.0f;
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

void PhysicsFrame_Floor5000(benchmark::State& state) {
    Engine& engine = Engine::Instance();
    engine.Reset();
    for (int z = 0; z < 1000; ++z)
        for (int x = -2; x <= 2; ++x) Box({float(x), -0.5f, float(z)}, false);
    for (int i = 0; i < 300; ++i) Box({0.0f, 0.5f, 5.0f + i * (990.0f / 300.0f)}, true);
    Probe* probe = AddLine({0.0f, 0.501f, 1.0f});
    probe->gameObject()->AddComponent<StraightDriver>();
    engine.RunFrames(10, 0.02f);  // settle: the line lands, new static boxes reach the broadphase's fixed tree
    const int airborne0 = probe->airborneSteps, entered0 = probe->entered;

    for (auto _ : state) engine.Step(0.02f);

    state.counters["airborne_steps"] = probe->airborneSteps - airborne0;
    state.counters["triggers_entered"] = probe->entered - entered0;
    engine.Reset();
}
BENCHMARK(PhysicsFrame_Floor5000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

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
    for (auto _ : state) {
        state.PauseTiming();
        engine.Reset();
        Probe* probe = BuildPath();
        state.ResumeTiming();
        engine.RunFrames(3600, 1.0f / 60.0f);
        state.PauseTiming();
        airborne += probe->airborneSteps;
        entered += probe->entered;
        engine.Reset();
        state.ResumeTiming();
    }
    state.counters["game_s_per_wall_s"] = benchmark::Counter(60.0 * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["airborne_steps"] = benchmark::Counter(airborne, benchmark::Counter::kAvgIterations);
    state.counters["triggers_entered"] = benchmark::Counter(entered, benchmark::Counter::kAvgIterations);
}
BENCHMARK(PhysicsRun60s_Path300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
