// The cadenzo executable: reads the command line, applies the settings and runs the chosen mode.

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "app/Modes.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "game/config/GameConfig.h"

int main(int argc, char** argv) {
    CLI::App cli{"Cadenzo: a line-runner rhythm game.\n"
                 "Without a mode option it plays the game (windowed when a display exists)."};
    app::Options opt;
    game::GameSettings settings;

    cli.add_option("--data-dir", opt.dataDir, "Folder for the save record, downloads and the log "
                                              "(default: $XDG_DATA_HOME/cadenzo)");
    cli.add_option("--content-url", settings.contentBaseUrl, "Scheme and host of the content server")
        ->capture_default_str();
    cli.add_option("--pack-name", settings.packName, "Package identifier used for store links")
        ->capture_default_str();
    cli.add_flag("--print-record", opt.printRecord,
                 "Load the save record as the game does at start-up, print it as JSON and exit");
    cli.add_flag("--quiet", opt.quiet, "Do not echo the log to the console");
    auto* fetch = cli.add_option("--fetch", opt.fetchUrl,
                                 "Download a level bundle (or any file) to --out, resuming from OUT.temp");
    cli.add_option("--out", opt.fetchOut, "Where --fetch writes the file")->needs(fetch);
    fetch->needs("--out");
    cli.add_flag("--headless", opt.headless, "Play without a window or sound device, as fast as possible");
    cli.add_option("--scene", opt.scene, "The level to play (its scene name, e.g. Minuet)");
    cli.add_flag("--auto", opt.autoPlay, "Let the level's turn triggers steer the line");
    cli.add_option("--taps", opt.taps, "Run-clock seconds of scripted taps, comma separated")->delimiter(',');
    cli.add_option("--max-seconds", opt.maxSeconds, "Stop the run after this many seconds of game time");
    cli.add_option("--frames", opt.frames, "Windowed: stop after this many frames");
    cli.add_option("--screenshot", opt.screenshot, "Windowed: write the last frame to this PNG file");
    cli.add_flag("--frame-times", opt.reportFrameTimes,
                 "Windowed: run unpaced and print the median and 99th percentile frame time at the end");

    CLI11_PARSE(cli, argc, argv);

    // Key material never comes from the command line (process lists show it); only from the environment.
    if (const char* key = std::getenv("CADENZO_AES_KEY")) settings.aesKey = key;

    if (!opt.dataDir.empty()) engine::Application::SetPersistentDataPath(opt.dataDir);
    const bool fetching = !opt.fetchUrl.empty();
    // Modes that print their own output keep the log out of it (it still goes to the log file).
    engine::Debug::SetConsoleEnabled(!opt.quiet && !opt.printRecord && !fetching);
    game::GameConfig::Configure(settings);

    if (opt.printRecord) return app::RunPrintRecord(opt);
    if (fetching) return app::RunFetchCommand(opt);
    if (opt.headless) return app::RunHeadless(opt);
    return app::RunGame(opt);
}
