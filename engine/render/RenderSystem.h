#pragma once
// The rendering side of the frame: keeps the enabled cameras, lights, renderers and particle
// systems (in the order they were enabled) for whoever draws them, advances particle systems just
// before drawing (the Render stage, ahead of a drawing backend), and puts the global render state
// (RenderSettings, global shader keywords, the default material) back on Engine::Reset.
// Nothing here draws; the desktop backend reads these lists.

#include <memory>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class Camera;
class Light;
class Material;
class ParticleSystem;
class Renderer;

class RenderSystem final : public Subsystem {
public:
    /// The one instance; it joins the frame loop when the program starts.
    static RenderSystem& Instance();

    /// Enabled components on active objects, in the order they were enabled. Transient: do not
    /// store the pointers across frames.
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<Light*>& lights() const { return lights_; }
    const std::vector<Renderer*>& renderers() const { return renderers_; }
    const std::vector<ParticleSystem*>& particleSystems() const { return particles_; }

    /// "Default-Material": the white Standard material every primitive starts with (shared).
    std::shared_ptr<Material> defaultMaterial();

    void Render() override;
    void Reset() override;

    // --- used by the components ---
    void Add(Camera* c);
    void Remove(Camera* c);
    void Add(Light* l);
    void Remove(Light* l);
    void Add(Renderer* r);
    void Remove(Renderer* r);
    void Add(ParticleSystem* p);
    void Remove(ParticleSystem* p);

private:
    RenderSystem();
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<Renderer*> renderers_;
    std::vector<ParticleSystem*> particles_;
    std::shared_ptr<Material> defaultMaterial_;
};

}  // namespace engine
