// Scene and template files (as a bundle would hold them): any text is built into objects or
// refused with one error naming the file, and a refused file leaves no object behind. Headless.

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/SceneFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scene_fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    scene_fuzz::LoadSceneAndTemplate(std::string(reinterpret_cast<const char*>(data), size), "json");
    return 0;
}
