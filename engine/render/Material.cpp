/*
 * Holds a material's colours, floats and textures in separate maps keyed by property name, plus a
 * set of keywords. Writes add or overwrite an entry and raise version_, while reads of a missing
 * name fall back to a default and add nothing. Copying duplicates the maps, but textures stay
 * shared through their pointers.
 */
#include "engine/render/Material.h"

namespace engine {

namespace {
// The maps compare with std::less<>, so the lookup takes the string_view directly and a
// std::string is built only for a new key.
template <class Map, class V> void Put(Map& map, std::string_view key, V&& value) {
    auto it = map.find(key);
    if (it == map.end()) {
        map.emplace(std::string(key), std::forward<V>(value));
    } else {
        it->second = std::forward<V>(value);
    }
}
}  // namespace

Material::Material(std::string shaderName, std::string name)
    : Object(std::move(name)), shaderName_(std::move(shaderName)) {
    colors_.emplace(std::string(kColor), Color::white());
    // The null entry makes HasProperty("_MainTex") true even before a texture is set.
    textures_.emplace(std::string(kMainTex), nullptr);
}

// version_ is not copied: the new material counts from 0, so its number cannot be compared with
// the source's.
Material::Material(const Material& other)
    : Object(other),
      shaderName_(other.shaderName_),
      colors_(other.colors_),
      floats_(other.floats_),
      textures_(other.textures_),
      keywords_(other.keywords_),
      renderQueue_(other.renderQueue_) {}

void Material::SetColor(std::string_view property, Color value) {
    Put(colors_, property, value);
    ++version_;
}

Color Material::GetColor(std::string_view property) const {
    auto it = colors_.find(property);
    return it == colors_.end() ? Color::clear() : it->second;
}

void Material::SetFloat(std::string_view property, float value) {
    Put(floats_, property, value);
    ++version_;
}

float Material::GetFloat(std::string_view property) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? 0.0f : it->second;
}

void Material::SetTexture(std::string_view property, std::shared_ptr<Texture2D> texture) {
    // Passing nullptr clears the texture but keeps the property.
    Put(textures_, property, std::move(texture));
    ++version_;
}

std::shared_ptr<Texture2D> Material::GetTexture(std::string_view property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second;
}

bool Material::HasProperty(std::string_view property) const {
    return colors_.find(property) != colors_.end() || floats_.find(property) != floats_.end() ||
           textures_.find(property) != textures_.end();
}

void Material::EnableKeyword(std::string_view keyword) {
    if (keyword.empty()) return;
    keywords_.emplace(keyword);
    ++version_;
}

void Material::DisableKeyword(std::string_view keyword) {
    auto it = keywords_.find(keyword);
    // Disabling a keyword that is not on leaves version_ alone, unlike enabling one that is
    // already on.
    if (it == keywords_.end()) return;
    keywords_.erase(it);
    ++version_;
}

bool Material::IsKeywordEnabled(std::string_view keyword) const { return keywords_.find(keyword) != keywords_.end(); }

void Material::CopyPropertiesFromMaterial(const Material& other) {
    if (&other == this) return;
    colors_ = other.colors_;
    floats_ = other.floats_;
    textures_ = other.textures_;
    keywords_ = other.keywords_;
    renderQueue_ = other.renderQueue_;
    // Raised rather than taken from `other`, so the count never falls back to a value a renderer
    // has already seen.
    ++version_;
}

}  // namespace engine
