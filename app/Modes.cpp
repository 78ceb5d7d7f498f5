#include "app/Modes.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "game/data/RecordTool.h"
#include "game/toolkit/download/FetchCommand.h"

namespace app {

int RunPrintRecord(const Options&) { return game::PrintRecord(std::cout, std::cerr); }

int RunFetchCommand(const Options& o) {
    return game::RunFetch(o.fetchUrl, o.fetchOut, std::cerr, isatty(fileno(stderr)) != 0);
}

int RunGame(const Options&) {
    std::cerr << "cadenzo: no playable level is built yet; run `cadenzo --help` for the available modes\n";
    return 2;
}

}  // namespace app
