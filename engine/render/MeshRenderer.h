#pragma once
// Draws the mesh of the MeshFilter on the same object with its materials (one per sub-mesh).

#include <memory>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

namespace engine {

class MeshRenderer final : public Renderer {
public:
    /// The main colour of the shared material (white without one). Setting it on a renderer with
    /// no material or the engine's default one first gives it a new material named after its
    /// object, held as a shared material: copies of the object (Instantiate) share it, so changing
    /// it recolours all of them. Scene and template files write this property.
    Color color() const;
    void set_color(Color color);
    /// The main texture of the shared material as a loaded texture asset (null when the texture is
    /// not the one last set from an asset). Setting it gives the material, made as for `color`, a
    /// copy of the asset shared by every renderer that names it, so the material keeps its texture
    /// when the asset is unloaded. Null removes the main texture of a material of the renderer's own.
    Ref<Texture2D> textureAsset() const;
    void set_textureAsset(Ref<Texture2D> asset);

private:
    /// The shared material the file-facing properties change, made first where there is none or
    /// only the default one.
    Material& FileMaterial();

    Ref<Texture2D> textureAsset_;
    std::weak_ptr<Texture2D> textureCopy_;
};

}  // namespace engine
