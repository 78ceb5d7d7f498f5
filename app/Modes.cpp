#include "app/Modes.h"

#include <iostream>

#include "game/data/RecordTool.h"

namespace app {

int RunPrintRecord(const Options&) { return game::PrintRecord(std::cout, std::cerr); }

int RunGame(const Options&) {
    std::cerr << "cadenzo: no playable level is built yet; run `cadenzo --help` for the available modes\n";
    return 2;
}

}  // namespace app
