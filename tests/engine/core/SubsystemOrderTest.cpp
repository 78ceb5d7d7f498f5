// The subsystem order table: every stage calls subsystems in table order whatever order they joined
// in, and the engine's own subsystems sit where the table puts them (the UI slots see input already
// latched and particles already advanced).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/InputInjector.h"
#include "engine/render/ParticleSystem.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Counts slots as the value of UiDraw plus one, which relies on the table running from 0 without
// gaps and ending at UiDraw. A slot placed after it would go untested until this changes.
constexpr int kSlots = static_cast<int>(SubsystemOrder::UiDraw) + 1;

struct Call {
    std::string stage;
    int slot;
    bool operator==(const Call&) const = default;
};

// Writes its stage and slot to a shared log, so the order of entries is the order of calls. The
// log is borrowed and must outlive the probe. The slot is fixed at construction: a probe that
// joins again elsewhere still reports its first one.
class Probe final : public Subsystem {
public:
    Probe(int slot, std::vector<Call>* log) : slot_(slot), log_(log) {}
    void BeginFrame() override { Note("BeginFrame"); }
    void FixedStep(float) override { Note("FixedStep"); }
    void AfterRoutines(float, float) override { Note("AfterRoutines"); }
    void Pump() override { Note("Pump"); }
    void Render() override { Note("Render"); }
    void Reset() override { Note("Reset"); }

private:
    void Note(const char* stage) { log_->push_back({stage, slot_}); }
    int slot_;
    std::vector<Call>* log_;
};

/// A probe that runs a check of its own in one stage.
class Watcher final : public Subsystem {
public:
    // Either may stay unset; calling an empty std::function throws, hence the checks before each
    // call.
    std::function<void()> onBeginFrame, onRender;
    void BeginFrame() override {
        if (onBeginFrame) onBeginFrame();
    }
    void Render() override {
        if (onRender) onRender();
    }
};

class SubsystemOrderTest : public testing_support::EngineTest {
protected:
    // The engine was given raw pointers, so the probes and the watcher are taken out before the
    // fixture's members die, and before the base class tears down. Doing it here also covers tests
    // that an ASSERT ended early.
    void TearDown() override {
        for (auto& p : probes) Engine::Instance().RemoveSubsystem(p.get());
        Engine::Instance().RemoveSubsystem(&watcher);
        EngineTest::TearDown();
    }
    std::vector<std::unique_ptr<Probe>> probes;
    std::vector<Call> log;
    Watcher watcher;
};

TEST_F(SubsystemOrderTest, EveryStageCallsSubsystemsInTableOrderWhateverTheOrderTheyJoinedIn) {
    // Joined in reverse, then interleaved, and one moved by joining again.
    std::vector<int> joinOrder;
    // The two loops step by two from neighbouring starts, so together they name each slot once
    // whether the count is odd or even. With 6 slots the order would be 5, 3, 1, 4, 2, 0.
    for (int slot = kSlots - 1; slot >= 0; slot -= 2) joinOrder.push_back(slot);
    for (int slot = kSlots - 2; slot >= 0; slot -= 2) joinOrder.push_back(slot);
    ASSERT_EQ(joinOrder.size(), static_cast<size_t>(kSlots));
    for (int slot : joinOrder) {
        probes.push_back(std::make_unique<Probe>(slot, &log));
        Engine::Instance().AddSubsystem(probes.back().get(), static_cast<SubsystemOrder>(slot));
    }
    // The last slot's probe joins again, into the first slot: after the probe that joined it first.
    Engine::Instance().AddSubsystem(probes.front().get(), SubsystemOrder::Input);

    Frame(0.02f);  // exactly one fixed step
    // Reset is the one stage that a frame does not run, so it is called by hand to complete the
    // log.
    Engine::Instance().Reset();

    std::vector<std::pair<std::string, std::vector<int>>> byStage = {
        {"BeginFrame", {}}, {"FixedStep", {}}, {"AfterRoutines", {}}, {"Pump", {}}, {"Render", {}}, {"Reset", {}}};
    std::vector<std::string> stageSequence;
    for (const Call& c : log) {
        // Adds a stage only when it differs from the one before. A stage that came back after
        // another had begun would appear twice and fail the comparison below.
        if (stageSequence.empty() || stageSequence.back() != c.stage) stageSequence.push_back(c.stage);
        auto it = std::find_if(byStage.begin(), byStage.end(), [&](auto& s) { return s.first == c.stage; });
        ASSERT_NE(it, byStage.end());
        it->second.push_back(c.slot);
    }
    EXPECT_EQ(stageSequence,
              (std::vector<std::string>{"BeginFrame", "FixedStep", "AfterRoutines", "Pump", "Render", "Reset"}));

    // Slot 0 holds its own probe and then the moved one, which still reports kSlots - 1; the rest
    // follow in order. With 6 slots that is 0, 5, 1, 2, 3, 4. A 5 at the end would mean the second
    // join had not moved it.
    std::vector<int> expected = {0, kSlots - 1};
    for (int slot = 1; slot < kSlots - 1; ++slot) expected.push_back(slot);
    for (auto& [stage, slots] : byStage) EXPECT_EQ(slots, expected) << stage;
}

TEST_F(SubsystemOrderTest, TheUiEventSlotSeesThisFramesInput) {
    bool sawPress = false;
    // Read from inside the slot's own BeginFrame: asking after Frame() would not show whether the
    // press was latched before or after this slot ran.
    watcher.onBeginFrame = [&] { sawPress = Input::GetMouseButtonDown(0); };
    Engine::Instance().AddSubsystem(&watcher, SubsystemOrder::UiEvents);
    InputInjector::PressPointer({10, 10});
    Frame();
    EXPECT_TRUE(sawPress) << "input is latched ahead of the UI's hit tests";
}

TEST_F(SubsystemOrderTest, TheUiDrawSlotSeesParticlesAdvancedThisFrame) {
    auto* particles = GameObject::Create("Sparks")->AddComponent<ParticleSystem>();
    particles->main.loop = true;
    particles->Play();
    std::vector<float> seen;
    // Samples the time while the UI slot draws, once per frame. If the particles stepped after it,
    // the first sample would still be 0.
    watcher.onRender = [&] { seen.push_back(particles->time()); };
    Engine::Instance().AddSubsystem(&watcher, SubsystemOrder::UiDraw);
    Frame();
    Frame();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_GT(seen[0], 0.0f) << "the particle step runs before the UI draws";
    EXPECT_GT(seen[1], seen[0]);
}

}  // namespace
