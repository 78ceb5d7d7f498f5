#include "game/gameplay/HeadlessDemo.h"

#include "game/GameComponents.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/InputInjector.h"
#include "engine/reflect/ComponentRegistry.h"
#include "game/config/GameConfig.h"
#include "game/gameplay/AudioManager.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/GameplayComponents.h"
#include "game/gameplay/LineController.h"
#include "game/gameplay/lens/LensComponents.h"
#include "game/gameplay/props/PropComponents.h"
#include "game/gameplay/triggers/TriggerScript.h"
#include "game/ui/UIComponents.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFramesPerSecond = 60;
/// Frames a scene load may take before the demo gives up (loads finish in a few frames).
constexpr int kLoadFrameLimit = 600;
/// Game seconds after the music's end (or without music) after which a run that has not ended
/// is taken for content that never ends it (a fall without a "Wall" below, for instance).
constexpr float kOverrunSeconds = 60.0f;
/// The end steps run one second after the death or win; this leaves them room.
constexpr int kEndStepFrames = 3 * kFramesPerSecond;

float musicLength() {
    // Gives 0 when there is no source or no clip; callers must test for that before dividing.
    const engine::AudioSource* music = AudioManager::Instance()->BGM.get();
    return music && music->clip() ? music->clip()->length() : 0.0f;
}

// The small addend lets a product that rounding left just short, such as 28.99999, count as 29,
// while 0.999 still gives 99. Negative fractions give 0; there is no upper cap.
int percentOf(float fraction) { return static_cast<int>(std::floor(std::max(0.0f, fraction) * 100.0f + 1e-4f)); }

}  // namespace

int RunHeadlessDemo(const DemoOptions& o, std::ostream& out) {
    if (o.scene.empty()) {
        out << "demo: no level scene given\n";
        return 2;
    }
    if (o.maxSeconds && (!std::isfinite(*o.maxSeconds) || *o.maxSeconds < 0.0f)) {
        out << "demo: the time limit must be a non-negative number of seconds\n";
        return 2;
    }
    for (float t : o.taps) {
        if (!std::isfinite(t) || t < 0.0f) {
            out << "demo: tap times must be non-negative run-clock seconds (got " << t << ")\n";
            return 2;
        }
    }
    if (o.autoPlay && !o.taps.empty()) {
        out << "demo: auto-play steers by itself; give either auto-play or taps\n";
        return 2;
    }
    std::vector<float> taps = o.taps;
    std::sort(taps.begin(), taps.end());

    RegisterGameComponents();

    engine::Engine& eng = engine::Engine::Instance();
    GameManager* manager = GameManager::Instance();
    AudioManager::Instance();
    UIManager* ui = UIManager::Instance();

    // The level's place in the play order, as the main panel sets it: the plain line takes its colour
    // and the crowns their slots from it.
    const auto& order = GameConfig::LevelNamesOrder;
    if (auto it = std::find(order.begin(), order.end(), o.scene); it != order.end())
        manager->curLevelID = static_cast<int>(it - order.begin());
    std::shared_ptr<engine::AsyncOperation> load = manager->PreloadLoadingScene(o.scene);
    if (!load) {
        out << "demo: the level scene \"" << o.scene << "\" cannot be loaded (see the log)\n";
        return 3;
    }
    for (int i = 0; i < kLoadFrameLimit && !load->isDone(); ++i) eng.Step(kFrame);
    if (!load->isDone() || !load->error().empty()) {
        out << "demo: the level scene \"" << o.scene
            << "\" failed to load: " << (load->error().empty() ? "it did not finish" : load->error()) << "\n";
        return 3;
    }
    LineController* line = manager->lineController.get();
    if (!line) {
        out << "demo: the level scene \"" << o.scene << "\" has no line\n";
        return 3;
    }
    engine::Ref<LineController> lineRef(line);

    manager->IsRevive = false;
    manager->gameStart();
    if (o.autoPlay) manager->IsAuto = true;

    const float length = musicLength();
    const float overrun = length + kOverrunSeconds;
    auto progressLine = [&](float clock) {
        return fmt::format("t={:.2f} percent={} diamonds={}+{} crowns={} checkpoints={}", clock,
                           length > 0.0f ? percentOf(clock / length) : 0, manager->diaCount, manager->tempDiaCount,
                           manager->crownCount, lineRef ? lineRef->respawnCount : 0);
    };
    auto resultLine = [&](const char* outcome) {
        return fmt::format("result: {} percent={} diamonds={} crowns={} checkpoints={}", outcome,
                           percentOf(manager->gamePercent), manager->diaCount, manager->crownCount,
                           lineRef ? lineRef->respawnCount : 0);
    };

    size_t nextTap = 0;
    long long frames = 0;
    while (true) {
        line = lineRef.get();
        if (!line) {
            out << "demo: the line was destroyed during the run\n";
            return 3;
        }
        if (line->lineStatus == LineController::Idle) break;
        if (o.maxSeconds && frames * kFrame >= *o.maxSeconds - 1e-4f) {
            manager->gamePercent = length > 0.0f ? line->timeCount / length : 0.0f;
            out << resultLine("stopped") << "\n";
            return 0;
        }
        if (!o.maxSeconds && frames * kFrame > overrun) {
            out << "demo: the run did not end within " << overrun << " s of game time (is there a \"Wall\" below "
                << "the level and a \"Destination\" at its end?)\n";
            return 3;
        }
        // A tap reaches the line in the frame whose clock step crosses its time; taps that come
        // closer together than the input's two frames per press queue up behind each other.
        while (nextTap < taps.size() && line->timeCount + kFrame >= taps[nextTap]) {
            engine::InputInjector::TapKey(engine::KeyCode::Space);
            ++nextTap;
        }
        eng.Step(kFrame);
        ++frames;
        if (frames % kFramesPerSecond == 0 && lineRef && lineRef->lineStatus != LineController::Idle)
            out << progressLine(lineRef->timeCount) << "\n";
    }

    const bool won = !lineRef->gameObject()->activeSelf();
    for (int i = 0; i < kEndStepFrames; ++i) {
        if (ui->IsActive(UIManager::SUCCEDPANEL) || ui->IsActive(UIManager::REVIVEPANEL)) break;
        eng.Step(kFrame);
    }
    if (ui->IsActive(UIManager::REVIVEPANEL)) {
        out << "panel: RevivePanel\n";
    } else if (ui->IsActive(UIManager::SUCCEDPANEL)) {
        out << "panel: SuccedPanel\n";
    }
    out << resultLine(won ? "win" : "dead") << "\n";
    return 0;
}

}  // namespace game
