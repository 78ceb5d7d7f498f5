// save_soak --data-dir DIR --changes N
//
// Loads the player record from DIR as start-up does, then adds one diamond N times, each change saved
// as the game saves it, as fast as it can. Once the record is loaded it writes "loaded <balance>" to
// stderr (a crash test waits for it before killing the process); at the end it prints the last balance
// it saved to stdout. Exit status 0, 1 when a save did not land (the store refused or failed one, or
// the last one is not what it holds), 2 on a bad command line.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerData.h"
#include "game/data/PlayerLocalData.h"

namespace {

int usage() {
    std::cerr << "usage: save_soak --data-dir DIR --changes N\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dataDir;
    long long changes = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string_view option = argv[i];
        std::string_view value = argv[i + 1];
        if (option == "--data-dir") {
            dataDir = value;
        } else if (option == "--changes") {
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), changes);
            if (ec != std::errc() || end != value.data() + value.size()) return usage();
        } else {
            return usage();
        }
    }
    if (argc % 2 == 0 || dataDir.empty() || changes < 0) return usage();

    // Only error lines reach the console; stdout carries the result alone.
    engine::Debug::SetConsoleEnabled(false);
    engine::Debug::AddListener([](bool isError, std::string_view line) {
        if (isError) std::cerr << "save_soak: " << line << '\n';
    });
    engine::Application::SetPersistentDataPath(dataDir);

    game::PlayerLocalData::PullData();
    std::fprintf(stderr, "loaded %d\n", game::PlayerLocalData::playerdata.Diamond);
    std::fflush(stderr);

    for (long long i = 0; i < changes; ++i) game::PlayerLocalData::ModifDiamond(1);

    game::PlayerData stored;
    const std::string text = engine::PlayerPrefs::GetString(game::GameConfig::myLocalId);
    if (engine::PlayerPrefs::FailedWriteCount() != 0) {
        std::cerr << "save_soak: " << engine::PlayerPrefs::FailedWriteCount() << " writes did not land\n";
        return 1;
    }
    if (!game::PlayerData::FromJson(text, stored).ok || stored.Diamond != game::PlayerLocalData::playerdata.Diamond) {
        std::cerr << "save_soak: the last change was not stored\n";
        return 1;
    }
    std::cout << stored.Diamond << '\n';
    return 0;
}
