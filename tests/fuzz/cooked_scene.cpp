// Cooked scene and template files (as a bundle or a resources folder could hold them): any bytes
// after the cooked header are built into objects or refused with one error naming the file, and a
// refused file leaves no object behind. Inputs without the header get it, so the fuzzer spends its
// time past the first check. Headless.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/detail/CookedDocument.h"

namespace {

std::string& resourcesFolder() {
    static std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "cadenzo-fuzz-cooked-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        std::filesystem::create_directories(pattern + "/Fuzz");
        return pattern;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Debug::SetConsoleEnabled(false);
    engine::Engine::Instance().Reset();
    engine::SceneLoader::Install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!engine::detail::IsCooked(bytes))
        bytes.insert(0, engine::detail::kCookedMagic, sizeof(engine::detail::kCookedMagic));

    engine::Scene* scene = engine::SceneManager::CreateScene("Fuzz");
    const engine::SceneFileResult r = engine::SceneFile::LoadScene(bytes, "Fuzz.scene.cooked", scene);
    if (!r.success && (scene->rootCount() != 0 || r.error.rfind("Fuzz.scene.cooked: ", 0) != 0)) __builtin_trap();
    engine::SceneManager::UnloadScene(scene);

    // The same bytes as a template (it may refer to itself: Fuzz/T).
    engine::Resources::SetRoot(resourcesFolder());
    std::ofstream(resourcesFolder() + "/Fuzz/T.template.cooked", std::ios::binary | std::ios::trunc) << bytes;
    std::string error;
    if (!engine::Resources::Load<engine::GameObject>("Fuzz/T", &error) && error.empty()) __builtin_trap();
    engine::Engine::Instance().Reset();
    engine::SceneLoader::Install();
    return 0;
}
