/*
 * Keeps one process-wide list of asset kinds, at most one per C++ type, which fills itself with
 * the engine's kinds on first access.
 */
#include "engine/resources/AssetKinds.h"

namespace engine {
namespace {

struct KindTable {
    std::vector<std::unique_ptr<AssetKind>> kinds;
    bool engineRegistered = false;
};

KindTable& table() {
    static KindTable t;
    // The engine's kinds go in first, so a kind registered later by a module replaces them.
    if (!t.engineRegistered) {
        // Set before the call, because registering comes back through Add into table() and would
        // otherwise recurse without end.
        t.engineRegistered = true;
        RegisterEngineAssetKinds();
    }
    return t;
}

}  // namespace

// Replacing assigns into the existing object, so pointers handed out by Find stay valid and the
// kind keeps its place.
void AssetKinds::Add(AssetKind kind) {
    KindTable& t = table();
    for (auto& k : t.kinds)
        if (k->type == kind.type) {
            *k = std::move(kind);
            return;
        }
    t.kinds.push_back(std::make_unique<AssetKind>(std::move(kind)));
}

const AssetKind* AssetKinds::Find(std::type_index type) {
    for (const auto& k : table().kinds)
        if (k->type == type) return k.get();
    return nullptr;
}

std::vector<const AssetKind*> AssetKinds::all() {
    std::vector<const AssetKind*> out;
    for (const auto& k : table().kinds) out.push_back(k.get());
    return out;
}

}  // namespace engine
