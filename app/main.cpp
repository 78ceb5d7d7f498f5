// The cadenzo executable: reads the command line, applies the settings and runs the chosen mode.

#include <CLI/CLI.hpp>

#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/AdSimulation.h"
#include "app/Modes.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "game/config/GameConfig.h"
#include "game/toolkit/network/NetworkSettings.h"

namespace {

// The statuses repeat the kExit constants of Modes.h by hand, so a change there must be made here
// too.
constexpr const char* kFooter = R"(
Environment:
  CADENZO_AES_KEY    Key text of the toolkit's AES-256-CBC cipher (default: empty). Read only from the
                     environment: a command line shows in process lists.
  SDL_VIDEODRIVER    offscreen: draw without a display even when one exists.

Exit status:
  0  the mode did its work (a run that ends in a win, a death, at --max-seconds or --frames included)
  1  it could not: no window or GL context on the display, the screenshot not written, the record
     not stored (--print-record), the download not completed (--fetch)
  2  the command line was refused (unknown option, a missing or contradicting value)
  3  the level cannot be played: the way to its start failed (no energy left, not downloaded), its
     scene does not load, or its run never ends)";

}  // namespace

// Works in a fixed order: parse, shift the taps, check the options together, apply the settings,
// then pick one mode. Nothing of the engine or the game is configured until the command line has
// been accepted, so a refused one leaves no trace in the data folder from here. Printing the
// record comes before fetching, and both return before any ad network is made.
int main(int argc, char** argv) {
    CLI::App cli{
        "Cadenzo: a line-runner rhythm game.\n"
        "Without a mode option it plays the game: in a window when DISPLAY or WAYLAND_DISPLAY names a\n"
        "display (exit status 1 if no window opens there), otherwise the level plays itself headless.\n"
        "Every run starts at the start-up screen and goes through the game's own panels; the level\n"
        "options (--scene, --auto, --taps, --max-seconds) take it from there to a level's run as a\n"
        "player would (the terms notice accepted, the tutorial's pages turned, the level picked).\n"
        "--frames, --screenshot and --frame-times without a display draw on SDL's offscreen driver."};
    cli.footer(kFooter);
    app::Options opt;
    game::GameSettings settings;

    cli.add_option("--data-dir", opt.dataDir,
                   "Folder for the save record, downloads and the log "
                   "(default: $XDG_DATA_HOME/cadenzo)");
    // capture_default_str copies the variable's present value into the help text, so the default
    // shown is the one in GameSettings and cannot drift from it.
    cli.add_option("--content-url", settings.contentBaseUrl, "Scheme and host of the content server")
        ->capture_default_str();
    cli.add_option("--pack-name", settings.packName, "Package identifier of the game's store page")
        ->capture_default_str();
    cli.add_option("--installed-apps", settings.installedApplications,
                   "Package ids this desktop reports as installed applications, comma separated")
        ->delimiter(',');
    // Kept apart from the settings so that an absent option can be told from a given one; the
    // default address then stays untouched.
    std::string policyUrl;
    cli.add_option("--policy-url", policyUrl,
                   "Scheme and host of the policy text server: the notice's terms and privacy links, and the "
                   "connectivity check, ask it for /protocol/tos.txt");
    // One to four sites are accepted here; they are spread over the four fixed slots after
    // parsing.
    std::vector<std::string> checkSites;
    cli.add_option("--check-sites", checkSites,
                   "Web sites the periodic connectivity check asks, comma separated, up to four (default: four "
                   "well-known public sites). After three failed checks in a row the game shows its check-network "
                   "panel; scripted runs point this at a server that answers to be the same on any machine")
        ->delimiter(',')
        ->expected(1, 4);
    app::AdOptions ads;
    // Giving either word also switches the networks on in a headless run, because
    // InstallSimulatedAds takes a non-empty value as a wish for ads.
    cli.add_option("--videos", ads.videos,
                   "Development: the simulated ad networks fill, and without a window the player watches rewarded "
                   "videos to the end (\"watched\") or closes them first (\"cancelled\")")
        ->check(CLI::IsMember({"watched", "cancelled"}));
    // No default is captured: it depends on whether the run draws, which is known only after
    // parsing, so the empty text is passed on and resolved in InstallSimulatedAds.
    cli.add_option("--ads", ads.mode,
                   "Development: the simulated ad networks fill every load (\"fill\"), fail every load (\"nofill\"), "
                   "or are absent (\"none\"; default: fill in a window or with --videos, none headless)")
        ->check(CLI::IsMember({"fill", "nofill", "none"}));
    // The range check refuses negative delays during parsing, so the simulation gets 0 to 600 s.
    cli.add_option("--ad-latency", ads.latency, "Development: seconds from an ad load to its answer")
        ->capture_default_str()
        ->check(CLI::Range(0.0f, 600.0f));
    cli.add_option("--ad-consent", ads.consent,
                   "Development: the player's answer on the ad consent form, \"granted\" or \"denied\" (denied: no "
                   "ad is requested)")
        ->capture_default_str()
        ->check(CLI::IsMember({"granted", "denied"}));
    cli.add_flag("--print-record", opt.printRecord,
                 "Load the save record as the game does at start-up, print it as JSON and exit");
    cli.add_flag("--quiet", opt.quiet,
                 "Do not echo the log to the console (it still goes to cadenzo.log in "
                 "the data folder)");
    auto* fetch = cli.add_option("--fetch", opt.fetchUrl,
                                 "Download a level bundle (or any file) to --out, resuming from OUT.temp");
    // Each of the two options needs the other, so a download without a target, or a target without
    // a download, is refused. The reverse link below is added by name once --out exists.
    cli.add_option("--out", opt.fetchOut, "Where --fetch writes the file")->needs(fetch);
    fetch->needs("--out");
    auto* headless =
        cli.add_flag("--headless", opt.headless, "Play without a window or sound device, as fast as possible");
    auto* scene = cli.add_option("--scene", opt.scene,
                                 "The level to play (its scene name): the game goes from its start-up screen to "
                                 "that level's start, the level opened for this session if the record has it "
                                 "locked. Without it a window plays the whole game, and --headless, --auto and "
                                 "--taps play the level the home screen shows. UiKit: the UI kit's showcase");
    auto* autoPlay = cli.add_flag("--auto", opt.autoPlay, "Let the level's turn triggers steer the line");
    // Taps and auto play would both steer the line, so giving both is refused.
    auto* taps = cli.add_option("--taps", opt.taps, "Run-clock seconds of scripted taps, comma separated")
                     ->delimiter(',')
                     ->excludes(autoPlay);
    // A script brings its own steps, so it cannot be mixed with the options that would write steps
    // for it. Since --headless is required, RunGame never sees one. The file's existence is
    // checked while parsing, so a missing file ends with status 2 before anything starts.
    cli.add_option("--script", opt.script,
                   "Headless: play the game from its start-up screen by the steps of this file (click, tap, "
                   "wait, wait-until, expect, ...: docs/scripts.md); a failed step exits with 1")
        ->needs(headless)
        ->excludes(scene)
        ->excludes(autoPlay)
        ->excludes(taps)
        ->check(CLI::ExistingFile);
    // Held in milliseconds and folded into the tap times after parsing; the modes see only the
    // shifted seconds.
    float tapShiftMs = 0.0f;
    cli.add_option("--tap-shift", tapShiftMs,
                   "Milliseconds added to every --taps time (negative: earlier), to play a chart's taps late or "
                   "early")
        ->needs("--taps");
    // Bound to an optional, so 0 (stop at the first frame) differs from not giving the option at
    // all.
    cli.add_option("--max-seconds", opt.maxSeconds,
                   "Play a level and stop the run and the program after this many seconds of the run's clock, 0 "
                   "at its first frame (default: at the run's end; a window then plays on)");
    cli.add_option("--frames", opt.frames,
                   "Run this many frames from the start, then exit (default: no limit); headless, frames are "
                   "1/60 s of game time");
    // Only the combination with --headless is refused here; the file type and the need for an end
    // to the run are checked in CheckOptions.
    cli.add_option("--screenshot", opt.screenshot,
                   "Windowed: write the last frame drawn (at --frames N or --max-seconds S) to this file, PNG or "
                   "JPEG by its extension (.png, .jpg, .jpeg)")
        ->excludes(headless);
    cli.add_flag("--frame-times", opt.reportFrameTimes,
                 "Windowed: run unpaced and print the median, 99th percentile and longest frame time at the end; "
                 "the first 30 frames (loading, warm-up) are left out, so --frames must be above 30 (without a "
                 "display --frames or --max-seconds must end the run)")
        ->excludes(headless);

    try {
        // CLI11 reports both help requests and errors by throwing, so the options are complete
        // only once this returns.
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help is a "parse error" that exits 0; every real one is a refused command line.
        const int status = cli.exit(e);
        // cli.exit has already printed the help or the error. Its own error codes are folded into
        // 2 to match the statuses the help promises.
        return status == 0 ? 0 : app::kExitUsage;
    }
    // Checked before the sum: a NaN or infinite shift would spoil each tap, and the refusal would
    // then blame --taps instead of this option.
    if (!std::isfinite(tapShiftMs)) {
        std::cerr << "cadenzo: --tap-shift must be a number of milliseconds (see --help)\n";
        return app::kExitUsage;
    }
    // With a shift of -50 a tap at 1.0 s moves to 0.95 s. This must precede CheckOptions, which
    // refuses taps pushed below 0.
    for (float& t : opt.taps) t += tapShiftMs / 1000.0f;
    if (std::string refused = app::CheckOptions(opt); !refused.empty()) {
        std::cerr << "cadenzo: " << refused << " (see --help)\n";
        return app::kExitUsage;
    }

    // Key material never comes from the command line (process lists show it); only from the environment.
    if (const char* key = std::getenv("CADENZO_AES_KEY")) settings.aesKey = key;

    // Must come before the modes run, as they take their file paths from this folder;
    // WireAnalyticsServices, for one, reads it during StartGame.
    if (!opt.dataDir.empty()) engine::Application::SetPersistentDataPath(opt.dataDir);
    const bool fetching = !opt.fetchUrl.empty();
    // Modes that print their own output keep the log out of it (it still goes to the log file).
    engine::Debug::SetConsoleEnabled(!opt.quiet && !opt.printRecord && !fetching);
    // The key from the environment has to be in the settings by now. An unset variable leaves the
    // default in place.
    game::GameConfig::Configure(settings);
    if (!policyUrl.empty()) game::NetworkSettings::SetPolicyServerUrl(policyUrl);
    // An empty list keeps the default sites, and the test also keeps the modulo below from
    // dividing by zero.
    if (!checkSites.empty()) {
        std::array<std::string, 4> sites;
        // Fewer than four sites are repeated in turn to fill the slots: a, b becomes a, b, a, b,
        // and a, b, c becomes a, b, c, a.
        for (size_t i = 0; i < sites.size(); ++i) sites[i] = checkSites[i % checkSites.size()];
        game::NetworkSettings::SetCommonUrls(sites);
    }

    if (opt.printRecord) return app::RunPrintRecord(opt);
    if (fetching) return app::RunFetchCommand(opt);
    // Windowed when the game draws: on a display, or offscreen for the frame options.
    const bool windowed =
        !opt.headless && (app::CanOpenWindow() || opt.frames > 0 || !opt.screenshot.empty() || opt.reportFrameTimes);
    // Held in a named local until main returns, because destroying it empties the game's ad
    // networks; as a discarded temporary it would do so at once. It is null for mode "none". The
    // flag follows the choice RunGame makes, so when a run without a display falls back to
    // headless play, it has no ad networks unless --ads or --videos asks for them.
    const std::unique_ptr<app::SimulatedAds> simulatedAds = app::InstallSimulatedAds(ads, windowed);
    // An explicit --headless skips RunGame, so no display is looked for and auto play is not
    // switched on by itself.
    if (opt.headless) return app::RunHeadless(opt);
    return app::RunGame(opt);
}
