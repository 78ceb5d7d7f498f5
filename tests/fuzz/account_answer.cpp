// The account server's answers: any text gives a yes or no, and an error only for text that is
// not readable JSON.

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/toolkit/network/HttpSever.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const bool success = game::HttpSever::CheckDataCode(text, &error);
    if (success && !error.empty()) __builtin_trap();
    return 0;
}
