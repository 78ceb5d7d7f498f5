#pragma once
// A light source. The level lighting is one directional light; colour and intensity are what the
// game changes.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"

namespace engine {

enum class LightType { Spot = 0, Directional = 1, Point = 2 };

class Light final : public Behaviour {
public:
    Light() = default;
    Light(const Light& other)
        : Behaviour(other),
          type_(other.type_),
          color_(other.color_),
          intensity_(other.intensity_),
          range_(other.range_),
          spotAngle_(other.spotAngle_),
          shadows_(other.shadows_),
          shadowStrength_(other.shadowStrength_),
          shadowDistance_(other.shadowDistance_) {}
    ~Light() override;

    /// Directional unless set: it shines along its transform's forward axis from infinitely far.
    LightType type() const { return type_; }
    void set_type(LightType type) { type_ = type; }
    /// `type` by name ("Spot", "Directional", "Point"), as scene and template files write it; an
    /// unknown name is logged and changes nothing.
    std::string typeName() const;
    void set_typeName(const std::string& name);
    Color color() const { return color_; }
    void set_color(Color color) { color_ = color; }
    /// Brightness multiplier (default 1; not negative).
    float intensity() const { return intensity_; }
    void set_intensity(float intensity) { intensity_ = intensity < 0 ? 0 : intensity; }
    /// Reach of point and spot lights, world units (default 10).
    float range() const { return range_; }
    void set_range(float range) { range_ = range < 0 ? 0 : range; }
    /// Full cone angle of a spot light, degrees (default 30).
    float spotAngle() const { return spotAngle_; }
    void set_spotAngle(float degrees) { spotAngle_ = degrees; }

    /// Whether a directional light casts shadows (default on; the renderer shadows from the first
    /// such light only). Lit, opaque materials cast and receive them.
    bool shadows() const { return shadows_; }
    void set_shadows(bool on) { shadows_ = on; }
    /// How much of the light a shadow takes away, 0 (none) to 1 (all: ambient only; default 0.6).
    float shadowStrength() const { return shadowStrength_; }
    void set_shadowStrength(float strength) { shadowStrength_ = strength < 0 ? 0 : (strength > 1 ? 1 : strength); }
    /// How far in front of the camera shadows are drawn, world units (default 40; at least 1).
    float shadowDistance() const { return shadowDistance_; }
    void set_shadowDistance(float distance) { shadowDistance_ = distance < 1 ? 1 : distance; }

protected:
    void InternalEnable() override;
    void InternalDisable() override;

private:
    LightType type_ = LightType::Directional;
    Color color_ = Color::white();
    float intensity_ = 1.0f;
    float range_ = 10.0f;
    float spotAngle_ = 30.0f;
    bool shadows_ = true;
    float shadowStrength_ = 0.6f;
    float shadowDistance_ = 40.0f;
    bool registered_ = false;
};

}  // namespace engine
