#pragma once
// The base of everything drawn with materials. Materials follow the platform's sharing rules:
// `sharedMaterial` is the asset, shared by every renderer that holds it; reading `material` gives
// this renderer its own copy the first time ("<name> (Instance)") and that copy from then on (it
// is also what `sharedMaterial` returns afterwards). Assigning a shared material drops the copy.

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/render/Material.h"

namespace engine {

class Renderer : public Behaviour {
public:
    Renderer() = default;
    /// A copy (Instantiate) holds the same materials; a copy this renderer owned becomes a shared
    /// material of the new renderer, which makes its own copy on its first `material` read.
    Renderer(const Renderer& other);
    ~Renderer() override;

    /// The first material slot as it is (nullptr when there is none).
    std::shared_ptr<Material> sharedMaterial() const;
    void set_sharedMaterial(std::shared_ptr<Material> material);
    /// This renderer's own copy of the first material, made on the first read; nullptr when
    /// there is no material.
    std::shared_ptr<Material> material();
    /// Puts `material` in the first slot as this renderer's own (a later `material` read returns
    /// it without copying).
    void set_material(std::shared_ptr<Material> material);

    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void set_sharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    /// Own copies of every slot (made where missing).
    std::vector<std::shared_ptr<Material>> materials();

    /// Order among renderers of the same queue (higher draws later).
    int sortingOrder() const { return sortingOrder_; }
    void set_sortingOrder(int order) { sortingOrder_ = order; }

protected:
    void InternalEnable() override;
    void InternalDisable() override;

private:
    std::shared_ptr<Material> OwnCopy(size_t slot);
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<bool> owned_;
    int sortingOrder_ = 0;
    bool registered_ = false;
};

}  // namespace engine
