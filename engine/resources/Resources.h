#pragma once
// Assets and templates from the resources folder (built from content/ into <build>/resources), by
// path without extension: Resources::Load<GameObject>("UIPanel/MainPanel/MainPanel") is the template
// in "UIPanel/MainPanel/MainPanel.template.json", Resources::Load<TextAsset>("Texts/Intro") the
// first of "Texts/Intro.txt", ".json", ... that exists. Each asset is loaded once and cached, and
// handed out in shared ownership: whoever keeps the shared_ptr (a material, an audio source) keeps
// the asset's memory and data, also after it is unloaded (SetRoot, a bundle's Unload). From a Ref to an asset
// (a scene field), engine::SharedFrom gives the same share. A template is an inactive object tree
// that no scene lists and the engine owns: copy it with Instantiate. Main thread only.

#include <string>
#include <type_traits>
#include <typeindex>

#include "engine/core/GameObject.h"

namespace engine {

class Resources {
public:
    /// The resources folder. Defaults to "resources" beside the executable (the game) or beside
    /// the executable's folder (tests and tools in their own folders of the build).
    static const std::string& root();
    /// Sets the resources folder; everything loaded from the previous one is unloaded.
    static void SetRoot(const std::string& path);

    /// The asset of type T at `path`: GameObject* for a template, T* for that component of a
    /// template's top object, or std::shared_ptr<T> for any registered asset kind (AssetKinds.h).
    /// Null when there is none (`*error` says so) or it cannot be loaded (also logged).
    template <class T> static auto Load(const std::string& path, std::string* error = nullptr) {
        if constexpr (std::is_same_v<T, GameObject>) {
            return LoadTemplate(path, error);
        } else if constexpr (std::is_base_of_v<Component, T>) {
            GameObject* go = LoadTemplate(path, error);
            return go ? go->GetComponent<T>() : nullptr;
        } else {
            return SharedFrom(dynamic_cast<T*>(LoadAsset(std::type_index(typeid(T)), path, error)));
        }
    }

    static GameObject* LoadTemplate(const std::string& path, std::string* error = nullptr);
    static Object* LoadAsset(std::type_index type, const std::string& path, std::string* error = nullptr);

    /// Frees the loaded assets (not templates) that no Ref points at and nobody else shares,
    /// including those kept from unloaded bundles. Returns how many were freed.
    static int UnloadUnusedAssets();

    /// The resource path an asset or template was loaded from (in the folder or a bundle), or empty.
    static std::string GetPath(const Object* asset);
};

}  // namespace engine
