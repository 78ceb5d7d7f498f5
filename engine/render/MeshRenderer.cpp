/*
 * Lets files set a colour and a texture on a renderer by writing through to its shared material.
 * The setters that need a material to change go through FileMaterial, which first replaces a
 * missing or default one, so the default shared by other objects keeps its look.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/RenderSystem.h"

namespace engine {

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
    const auto given = textureGiven_.lock();
    // The asset is reported only while the material still holds the very texture given to it; a
    // texture set on the material directly makes this read null.
    if (!material || !given || material->mainTexture() != given) return {};
    return textureAsset_;
}

void MeshRenderer::set_textureAsset(Ref<Texture2D> asset) {
    textureAsset_ = asset;
    if (!asset) {
        // No texture needs no material of its own; the default one is never changed.
        const auto material = sharedMaterial();
        if (material && material != RenderSystem::Instance().defaultMaterial()) material->set_mainTexture(nullptr);
        textureGiven_.reset();
        return;
    }
    std::shared_ptr<Texture2D> texture = SharedFrom(asset);
    if (!texture) texture = std::make_shared<Texture2D>(*asset);
    FileMaterial().set_mainTexture(texture);
    // Remembers what the material received, which may be the copy rather than the asset, since the
    // getter compares against the material's pointer.
    textureGiven_ = texture;
}

CADENZO_COMPONENT(MeshRenderer, "MeshRenderer") {
    field("color", &MeshRenderer::color, &MeshRenderer::set_color);
    field("texture", &MeshRenderer::textureAsset, &MeshRenderer::set_textureAsset);
    field("sortingOrder", &Renderer::sortingOrder, &Renderer::set_sortingOrder);
}

}  // namespace engine
