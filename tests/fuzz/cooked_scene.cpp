// Cooked scene and template files (as a bundle or a resources folder could hold them): any bytes
// after the cooked header are built into objects or refused with one error naming the file, and a
// refused file leaves no object behind. Inputs without the header get it, so the fuzzer spends its
// time past the first check. Headless.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/scene/detail/CookedDocument.h"
#include "tests/fuzz/SceneFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scene_fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!engine::detail::IsCooked(bytes))
        bytes.insert(0, engine::detail::kCookedMagic, sizeof(engine::detail::kCookedMagic));
    scene_fuzz::LoadSceneAndTemplate(bytes, "cooked");
    return 0;
}
