#pragma once
// The kinds of asset the engine can load by resource path (text, audio clips, sprites, ...): each
// kind is a C++ type with the file extensions it is stored under and a loader that makes the asset
// from a file's bytes. Resources::Load<T>, AssetBundle::LoadAsset<T> and asset references in scene
// files find the loader by T. The engine's own kinds are registered on first use
// (RegisterEngineAssetKinds, engine/resources/EngineAssetKinds.cpp); another module registers its
// kind once at start-up or adds it to that list:
//
//     engine::AssetKinds::Register<AudioClip>("AudioClip", {".ogg", ".wav"},
//         [](const engine::AssetData& data, std::string* error) -> std::unique_ptr<AudioClip> { ... });

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

/// One asset file handed to a loader.
struct AssetData {
    /// The whole file. Valid during the loader call only.
    std::string_view bytes;
    /// Resource path without extension ("Audios/Minuet"); the asset's name is its last part.
    std::string path;
    /// The file for messages ("Audios/Minuet.ogg", or "bundle minuet: Audios/Minuet.ogg").
    std::string fileName;
    /// The file on disk when it comes from the resources folder; empty for bundle entries.
    std::string diskPath;
};

/// A registered asset kind. Owned by the registry.
struct AssetKind {
    std::string name;
    std::type_index type = std::type_index(typeid(void));
    /// With the dot (".ogg"); tried in this order.
    std::vector<std::string> extensions;
    /// Makes the asset, or returns nullptr with `*error` set.
    std::function<std::unique_ptr<Object>(const AssetData& data, std::string* error)> load;
};

class AssetKinds {
public:
    template <class T> using Loader = std::function<std::unique_ptr<T>(const AssetData& data, std::string* error)>;

    /// Registers (or replaces: a backend may install a fuller loader later) the loader of T.
    template <class T> static void Register(std::string name, std::vector<std::string> extensions, Loader<T> load) {
        static_assert(std::is_base_of_v<Object, T>, "assets are engine objects");
        AssetKind kind;
        kind.name = std::move(name);
        kind.type = std::type_index(typeid(T));
        kind.extensions = std::move(extensions);
        kind.load = [load = std::move(load)](const AssetData& data, std::string* error) -> std::unique_ptr<Object> {
            return load(data, error);
        };
        Add(std::move(kind));
    }

    /// The kind of exactly type `type`, or nullptr.
    static const AssetKind* Find(std::type_index type);
    /// Every kind, in registration order.
    static std::vector<const AssetKind*> all();

private:
    static void Add(AssetKind kind);
};

/// The engine library's asset kinds.
void RegisterEngineAssetKinds();

}  // namespace engine
