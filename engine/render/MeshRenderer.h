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
    /// share in the asset (SharedFrom), so the material keeps its texture when the asset is unloaded;
    /// a texture that nothing holds in shared ownership (made by code) is copied. Null removes the
    /// main texture of a material of the renderer's own.
    Ref<Texture2D> textureAsset() const;
    void set_textureAsset(Ref<Texture2D> asset);

private:
    /// The shared material the file-facing properties change, made first where there is none or
    /// only the default one.
    Material& FileMaterial();

    Ref<Texture2D> textureAsset_;
    /// What set_textureAsset gave the material, to tell whether it still has it.
    std::weak_ptr<Texture2D> textureGiven_;
};

}  // namespace engine
