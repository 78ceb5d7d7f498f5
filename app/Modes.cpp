#include "app/Modes.h"

#include <iostream>

namespace app {

int RunPrintRecord(const Options&) {
    std::cerr << "cadenzo: --print-record is not available in this build yet\n";
    return 2;
}

int RunGame(const Options&) {
    std::cerr << "cadenzo: no playable level is built yet; run `cadenzo --help` for the available modes\n";
    return 2;
}

}  // namespace app
