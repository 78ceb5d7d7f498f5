// Level charts (tools/level_gen): any text is read into a chart or refused with an error.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/level_gen/Chart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    level_gen::ParseChart(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.chart");
    return 0;
}
