/*
 * Keeps a renderer's material slots and its place in RenderSystem's list, and gives out private
 * copies of shared materials and meshes on demand. `materials_` and `owned_` run in parallel: a
 * true flag means the slot's material belongs to this renderer and may be handed out without
 * copying. Every change to the slots must therefore keep both vectors the same length.
 */
#include "engine/render/Renderer.h"

#include "engine/render/MeshFilter.h"
#include "engine/render/RenderSystem.h"

namespace engine {

// `registered_` is not copied, so it starts false and the copy joins RenderSystem through its own
// InternalEnable.
Renderer::Renderer(const Renderer& other)
    : Behaviour(other),
      materials_(other.materials_),
      owned_(other.materials_.size(), false),
      sortingOrder_(other.sortingOrder_) {}

Renderer::~Renderer() {
    // RenderSystem holds raw pointers, so a renderer destroyed while still enabled must leave the
    // list here.
    if (registered_) RenderSystem::Instance().Remove(this);
}

void Renderer::InternalEnable() {
    if (!registered_) RenderSystem::Instance().Add(this);
    registered_ = true;
    Behaviour::InternalEnable();
}

void Renderer::InternalDisable() {
    if (registered_) RenderSystem::Instance().Remove(this);
    registered_ = false;
    Behaviour::InternalDisable();
}

std::shared_ptr<Material> Renderer::sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }

void Renderer::set_sharedMaterial(std::shared_ptr<Material> material) {
    if (materials_.empty()) {
        materials_.push_back(std::move(material));
        owned_.push_back(false);
        return;
    }
    materials_[0] = std::move(material);
    owned_[0] = false;
}

std::shared_ptr<Material> Renderer::OwnCopy(size_t slot) {
    if (slot >= materials_.size() || !materials_[slot]) return nullptr;
    // The copy replaces the shared material in the slot, so later reads return the same object and
    // other holders keep the original untouched.
    if (!owned_[slot]) {
        auto copy = std::make_shared<Material>(*materials_[slot]);
        copy->set_name(materials_[slot]->name() + " (Instance)");
        materials_[slot] = std::move(copy);
        owned_[slot] = true;
    }
    return materials_[slot];
}

std::shared_ptr<Material> Renderer::material() { return OwnCopy(0); }

void Renderer::set_material(std::shared_ptr<Material> material) {
    // Worked out before the move empties `material`. A null one is not marked as owned.
    const bool own = material != nullptr;
    set_sharedMaterial(std::move(material));
    // Slot 0 exists by now even if the renderer had none, because set_sharedMaterial adds it.
    owned_[0] = own;
}

void Renderer::set_sharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
    owned_.assign(materials_.size(), false);
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
    std::vector<std::shared_ptr<Material>> out;
    out.reserve(materials_.size());
    for (size_t i = 0; i < materials_.size(); ++i) out.push_back(OwnCopy(i));
    return out;
}

std::shared_ptr<Mesh> MeshFilter::mesh() {
    if (!mesh_) return nullptr;
    if (!owned_) {
        owned_ = std::make_shared<Mesh>(*mesh_);
        owned_->set_name(mesh_->name() + " Instance");
        mesh_ = owned_;
    }
    return owned_;
}

}  // namespace engine
