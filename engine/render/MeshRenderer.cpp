#include "engine/render/MeshRenderer.h"

#include <unordered_map>

#include "engine/render/RenderSystem.h"
#include "engine/reflect/ComponentRegistry.h"

namespace engine {

namespace {
/// The texture materials hold for a texture asset: the asset store owns its assets outright and
/// may free them while materials still draw with them, so materials get a copy, one per asset
/// while any material holds it.
std::shared_ptr<Texture2D> SharedCopyOf(const Texture2D& asset) {
    static std::unordered_map<uint64_t, std::weak_ptr<Texture2D>> copies;
    if (auto it = copies.find(asset.GetInstanceID()); it != copies.end())
        if (auto copy = it->second.lock()) return copy;
    std::erase_if(copies, [](const auto& entry) { return entry.second.expired(); });
    auto copy = std::make_shared<Texture2D>(asset);
    copies[asset.GetInstanceID()] = copy;
    return copy;
}
}  // namespace

Material& MeshRenderer::FileMaterial() {
    std::shared_ptr<Material> material = sharedMaterial();
    if (!material || material == RenderSystem::Instance().defaultMaterial()) {
        auto own = material ? std::make_shared<Material>(*material) : std::make_shared<Material>();
        own->set_name(name());
        set_sharedMaterial(own);
        material = std::move(own);
    }
    return *material;
}

Color MeshRenderer::color() const {
    const auto material = sharedMaterial();
    return material ? material->color() : Color::white();
}

void MeshRenderer::set_color(Color color) { FileMaterial().set_color(color); }

Ref<Texture2D> MeshRenderer::textureAsset() const {
    const auto material = sharedMaterial();
    const auto copy = textureCopy_.lock();
    if (!material || !copy || material->mainTexture() != copy) return {};
    return textureAsset_;
}

void MeshRenderer::set_textureAsset(Ref<Texture2D> asset) {
    textureAsset_ = asset;
    if (!asset) {
        // No texture needs no material of its own; the default one is never changed.
        const auto material = sharedMaterial();
        if (material && material != RenderSystem::Instance().defaultMaterial()) material->set_mainTexture(nullptr);
        textureCopy_.reset();
        return;
    }
    std::shared_ptr<Texture2D> copy = SharedCopyOf(*asset);
    FileMaterial().set_mainTexture(copy);
    textureCopy_ = copy;
}

CADENZO_COMPONENT(MeshRenderer, "MeshRenderer") {
    field("color", &MeshRenderer::color, &MeshRenderer::set_color);
    field("texture", &MeshRenderer::textureAsset, &MeshRenderer::set_textureAsset);
    field("sortingOrder", &Renderer::sortingOrder, &Renderer::set_sortingOrder);
}

}  // namespace engine
