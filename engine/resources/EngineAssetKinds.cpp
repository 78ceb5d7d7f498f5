// The engine library's asset kinds, registered on first use of the asset kinds. Kinds of other
// engine modules go here too (one Register call each), so they are linked in with the registry.

#include "engine/resources/AssetKinds.h"
#include "engine/resources/TextAsset.h"

namespace engine {

void RegisterEngineAssetKinds() {
    AssetKinds::Register<TextAsset>(
        "TextAsset", {".txt", ".json", ".bytes", ".csv", ".xml", ".html", ".htm", ".yaml", ".yml", ".md"},
        [](const AssetData& data, std::string*) {
            std::string name = data.path.substr(data.path.rfind('/') + 1);
            return std::make_unique<TextAsset>(std::move(name), std::string(data.bytes));
        });
}

}  // namespace engine
