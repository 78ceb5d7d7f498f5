/*
 * Turns checked options into a run and its result into an exit status. Level options are first
 * written out as a small script, so a level started from the command line takes the same path
 * through the script player as a --script file. The headless modes step the engine themselves at a
 * fixed 1/60 s, while drawing runs go to RunWindowed. The modes that play headless call StartGame
 * once, before their first frame.
 */
#include "app/Modes.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>

#include <fmt/format.h>
#include "app/ServiceWiring.h"
#include "app/UiKitShowcase.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Canvas.h"
#include "game/GameComponents.h"
#include "game/data/RecordTool.h"
#include "game/gameplay/ScriptPlayer.h"
#include "game/toolkit/common/SDKManager.h"
#include "game/toolkit/download/FetchCommand.h"

namespace app {

bool IsScreenshotFile(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

std::string CheckOptions(const Options& o) {
    if (o.frames < 0) return "--frames must be 0 or more";
    // NaN compares false with everything, so the sign test alone would let it through. An absent
    // value is fine and 0 is allowed.
    if (o.maxSeconds && (!std::isfinite(*o.maxSeconds) || *o.maxSeconds < 0.0f))
        return "--max-seconds must be 0 or more seconds";
    // The times arrive already shifted: a tap at 0.1 s with a shift of -200 ms is -0.1 here and is
    // refused.
    for (float t : o.taps)
        if (!std::isfinite(t) || t < 0.0f) return "--taps are run-clock seconds, 0 or more (after --tap-shift)";
    if (!o.screenshot.empty()) {
        // Without an end the run stops only when the player quits, and a window nobody sees
        // (offscreen) would never end.
        if (o.frames <= 0 && !o.maxSeconds)
            return "--screenshot needs --frames N (N > 0) or --max-seconds S: the picture is the last frame drawn";
        if (!IsScreenshotFile(o.screenshot))
            return "--screenshot writes .png, .jpg or .jpeg files, not \"" + o.screenshot + "\"";
    }
    // With 30 frames nothing would be left to measure; 31 leaves one. A count of 0 means no limit
    // and passes.
    if (o.reportFrameTimes && o.frames > 0 && o.frames <= kFrameTimesWarmUp)
        return "--frame-times leaves out the first " + std::to_string(kFrameTimesWarmUp) +
               " frames: give --frames more than that";
    return {};
}

int RunPrintRecord(const Options&) { return game::PrintRecord(std::cout, std::cerr); }

int RunFetchCommand(const Options& o) {
    return game::RunFetch(o.fetchUrl, o.fetchOut, std::cerr, isatty(fileno(stderr)) != 0);
}

// The order matters: scene loading, component types and analytics receivers must be in place
// before the root object is added, because adding it starts the services. Call it once per
// process, or a second root object is created.
void StartGame() {
    engine::SceneLoader::Install();
    game::RegisterGameComponents();
    engine::ComponentRegistry::AddRegistrations(&RegisterAppComponents);
    WireAnalyticsServices();
    // The toolkit's root object: persistent, loads the player record, starts the services.
    engine::GameObject::Create("SDKManager")->AddComponent<game::SDKManager>();
}

int RunUiKitHeadless(const Options& o) {
    StartGame();
    std::string error;
    if (!LoadUiKitScene(&error)) {
        std::cerr << "cadenzo: " << error << "\n";
        return kExitLevel;
    }
    // Frames of the headless clock up to --max-seconds (at least one: the canvases lay out, hit
    // tests and draw lists are made as in a window).
    const int frames = std::max(1, static_cast<int>(std::lround(o.maxSeconds.value_or(0.0f) * 60.0f)));
    engine::Engine::Instance().RunFrames(frames);
    size_t widgets = 0;
    for (engine::Canvas* c : engine::Canvas::RootCanvases()) widgets += c->CollectHitTargets().size();
    std::cout << "scene " << kUiKitScene << ": " << frames << " frames, " << widgets << " widgets take the pointer\n";
    return kExitOk;
}

bool PlaysALevel(const Options& o) {
    // The last test asks whether --max-seconds was given, not its value, so 0 counts too.
    return (!o.scene.empty() && o.scene != kUiKitScene) || o.autoPlay || !o.taps.empty() || o.maxSeconds;
}

// For --headless --scene X --auto --max-seconds 10 the steps are: start-level "X" opened, click
// MainPanel/HandNode, auto on, report on, wait-until clock 10 within 70, result.
std::string LevelScriptText(const Options& o, bool headless) {
    std::ostringstream s;
    s << "# the level options of the command line\n";
    s << "start-level" << (o.scene.empty() ? "" : " \"" + o.scene + "\" opened") << "\n";
    if (!headless && !o.autoPlay && o.taps.empty() && !o.maxSeconds) return s.str();  // the player taps
    s << "click MainPanel/HandNode\n";
    if (o.autoPlay) s << "auto on\n";
    if (!o.taps.empty()) {
        std::string list;
        // fmt writes the shortest text that reads back as the same float, so the parsed taps match
        // the given ones; std::to_string would cut them to six decimals.
        for (float t : o.taps) list += (list.empty() ? "" : ",") + fmt::format("{}", t);
        s << "taps " << list << "\n";
    }
    if (headless) s << "report on\n";
    if (o.maxSeconds) {
        s << fmt::format("wait-until clock {} within {}\n", *o.maxSeconds, *o.maxSeconds + kRunOverrunSeconds);
    } else if (headless) {
        // 60 times 10 bounds the wait at 600 s, so a run that never ends fails this step instead
        // of hanging.
        s << fmt::format("wait-until ended within {}\n", kRunOverrunSeconds * 10);
        s << "wait-until active REVIVEPANEL|SUCCEDPANEL within 3\n";
    }
    if (headless) s << "result\n";
    return s.str();
}

namespace {

/// What a level's steps, or a script's, answer as the process's exit status.
int ExitStatus(int scriptStatus, bool builtIn) {
    // Stopped means the frames ran out, for example at --frames, and counts as success. Failed
    // gives 3 for the built-in level steps but 1 for a script file; any other status gives 3 or 2.
    switch (scriptStatus) {
    case game::kScriptPassed:
    case game::kScriptStopped: return kExitOk;
    case game::kScriptFailed: return builtIn ? kExitLevel : kExitFailed;
    default: return builtIn ? kExitLevel : kExitUsage;
    }
}

}  // namespace

int RunLevelSteps(const Options& o, bool headless, std::ostream& out, game::ScriptFrame frame) {
    game::Script script;
    std::string error;
    if (!game::ParseScript(LevelScriptText(o, headless), "the level options", &script, &error)) {
        out << "cadenzo: " << error << "\n";
        return kExitUsage;
    }
    return ExitStatus(game::RunScriptFromStart(script, out, std::move(frame)), true);
}

int RunHeadless(const Options& o) {
    // Must come before StartGame, as the showcase run calls it itself.
    if (o.scene == kUiKitScene) return RunUiKitHeadless(o);
    StartGame();
    // Headless frames of 1/60 s of game time, as fast as the machine allows; --frames stops them.
    long long frames = 0;
    game::ScriptFrame frame = [&] {
        // Tested before the step, so --frames 10 steps exactly ten times. The counter is captured
        // by reference, so copies of this callable share one count, and none may outlive this
        // function.
        if (o.frames > 0 && frames >= o.frames) return false;
        ++frames;
        engine::Engine::Instance().Step(1.0f / 60.0f);
        return true;
    };
    if (!o.script.empty()) return ExitStatus(game::RunScriptFile(o.script, std::cout, frame), false);
    return RunLevelSteps(o, true, std::cout, frame);
}

int RunGame(const Options& o) {
    // A named display decides first: the frame options reach the offscreen driver only when there
    // is none.
    if (CanOpenWindow()) return RunWindowed(o, false);
    // The frame options are about drawing: they draw on the offscreen driver.
    if (o.frames > 0 || !o.screenshot.empty() || o.reportFrameTimes) {
        if (o.frames <= 0 && !o.maxSeconds) {
            std::cerr << "cadenzo: without a display, --frame-times needs --frames N or --max-seconds S: nothing "
                         "else would end the run\n";
            return kExitUsage;
        }
        return RunWindowed(o, true);
    }
    // No display: the level plays itself headless, as a demonstration.
    Options headless = o;
    // Given taps keep steering the line; auto play fills in only when there are none, as the two
    // exclude each other on the command line.
    if (headless.taps.empty()) headless.autoPlay = true;
    std::cerr << "cadenzo: no display; running the level headless (use --headless to choose this)\n";
    return RunHeadless(headless);
}

}  // namespace app
