#pragma once
// Reading and writing scene and template documents (the format is described in SceneFile.h).
// Parsing is pure and may run on any thread; building objects and writing run on the main thread.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/scene/detail/CookedDocument.h"

namespace engine::detail {

class AssetScope;
using Json = nlohmann::ordered_json;

/// Parses document text; false with "<fileName>: invalid JSON: ..." on bad input, or with
/// "<fileName>: JSON nested deeper than <n> levels" past what 256 levels of objects need.
bool ParseDocument(std::string_view text, const std::string& fileName, Json* out, std::string* error);

/// A document read from a file in either of its forms, ready to build.
struct ParsedDocument {
    bool cooked = false;
    Json json;
    CookedDocument cookedDoc;
};

/// Reads file bytes: a cooked document when they start with its header (checked in full, capped at
/// ResourceLimits::maxBundleEntryBytes), JSON text otherwise. Pure: may run on any thread.
bool ParseAnyDocument(std::string bytes, const std::string& fileName, ParsedDocument* out, std::string* error);

/// A scene's objects, built inactive in the staging area and not yet in any scene.
struct StagedScene {
    std::vector<Ref<GameObject>> roots;
    /// Each top-level object's own active flag from the file.
    std::vector<bool> active;

    /// Moves the objects into `scene` as its roots and activates those marked active (their Awake
    /// and OnEnable run now, top-level object by top-level object in file order).
    void CommitTo(Scene* scene);
    /// Destroys the objects (their components never ran a hook).
    void Discard();
    ~StagedScene() { Discard(); }
};

/// Builds a scene document into the staging area. On failure nothing is left and `*error` names
/// the file and the place in it. References to templates and assets are loaded from `scope`.
bool BuildScene(const Json& doc, const std::string& fileName, AssetScope* scope, StagedScene* out, std::string* error);
bool BuildScene(const ParsedDocument& doc, const std::string& fileName, AssetScope* scope, StagedScene* out,
                std::string* error);

/// Builds a template document's one object under the template store; nullptr on failure.
GameObject* BuildTemplate(const Json& doc, const std::string& fileName, AssetScope* scope, std::string* error);
GameObject* BuildTemplate(const ParsedDocument& doc, const std::string& fileName, AssetScope* scope,
                          std::string* error);

/// Writes object trees as a document: each of `roots` is a top-level object. References must point
/// inside the trees, at templates or at loaded assets.
bool WriteDocument(const std::vector<GameObject*>& roots, Json* out, std::string* error);

}  // namespace engine::detail
