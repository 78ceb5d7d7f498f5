// Record text (the saved player data, also what a cloud restore hands back): any text is read into
// a record or refused with an error, never a crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/data/PlayerData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    game::PlayerData record;
    game::PlayerData::FromJson(std::string_view(reinterpret_cast<const char*>(data), size), record);
    return 0;
}
