#pragma once
// How a surface is drawn: a shader name, named colour / float / texture properties, keywords and
// a render queue. Materials are assets held by std::shared_ptr: every renderer that holds the same
// pointer draws with the same values, so changing a shared material changes all of them
// (Renderer::material gives one renderer a copy of its own).

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/render/Texture2D.h"

namespace engine {

/// The render queue bands the platform uses (lower draws first).
struct RenderQueue {
    static constexpr int Background = 1000;
    static constexpr int Geometry = 2000;
    static constexpr int AlphaTest = 2450;
    static constexpr int Transparent = 3000;
    static constexpr int Overlay = 4000;
};

class Material : public Object {
public:
    /// A material of `shaderName` with the main colour (`_Color`) white and no main texture
    /// (`_MainTex`), in the Geometry queue.
    explicit Material(std::string shaderName = "Standard", std::string name = {});
    /// A copy with its own identity and the same name, shader, properties and keywords.
    Material(const Material& other);

    static constexpr std::string_view kColor = "_Color";
    static constexpr std::string_view kMainTex = "_MainTex";

    const std::string& shaderName() const { return shaderName_; }
    void set_shaderName(std::string name) { shaderName_ = std::move(name); }

    /// The main colour, the `_Color` property.
    Color color() const { return GetColor(kColor); }
    void set_color(Color c) { SetColor(kColor, c); }
    /// The main texture, the `_MainTex` property (nullptr: none).
    std::shared_ptr<Texture2D> mainTexture() const { return GetTexture(kMainTex); }
    void set_mainTexture(std::shared_ptr<Texture2D> texture) { SetTexture(kMainTex, std::move(texture)); }

    /// Sets a colour property, adding it if the material has none of that name.
    void SetColor(std::string_view property, Color value);
    /// The colour property, or (0, 0, 0, 0) when there is none of that name.
    Color GetColor(std::string_view property) const;
    void SetFloat(std::string_view property, float value);
    /// The float property, or 0 when there is none of that name.
    float GetFloat(std::string_view property) const;
    void SetTexture(std::string_view property, std::shared_ptr<Texture2D> texture);
    /// The texture property (shared with whoever set it), or nullptr.
    std::shared_ptr<Texture2D> GetTexture(std::string_view property) const;
    /// True when the material has a colour, float or texture property of that name.
    bool HasProperty(std::string_view property) const;

    /// Draw order band (RenderQueue constants; lower first).
    int renderQueue() const { return renderQueue_; }
    void set_renderQueue(int queue) { renderQueue_ = queue; }

    /// Material keywords select shader variants for this material only.
    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    /// The enabled keywords, sorted.
    std::vector<std::string> shaderKeywords() const { return {keywords_.begin(), keywords_.end()}; }

    /// Takes every property, keyword and the render queue of `other` (the shader name stays).
    void CopyPropertiesFromMaterial(const Material& other);

    /// Counts every change; a renderer compares it to know when to upload again.
    uint64_t version() const { return version_; }

private:
    std::string shaderName_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, std::shared_ptr<Texture2D>, std::less<>> textures_;
    std::set<std::string, std::less<>> keywords_;
    int renderQueue_ = RenderQueue::Geometry;
    uint64_t version_ = 0;
};

}  // namespace engine
