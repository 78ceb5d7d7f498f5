#pragma once
// Many sprites on one texture, as the UI kit's build packs them (tools/atlas_packer), so that a whole
// canvas draws from one texture. The index is JSON beside the picture ("UI/Kit.atlas.json" beside
// "UI/Kit.png"):
//
//     {"format": 1, "texture": "UI/Kit", "width": 512, "height": 668, "sprites": [
//         {"name": "btn_primary", "rect": [x, y, w, h], "border": [l, t, r, b], "pivot": [px, py]}, ...]}
//
// Rects count whole pixels from the picture's top-left corner, as an image viewer shows it; borders
// are left, top, right and bottom in pixels; the pivot is normalised from the bottom-left. The
// sprites handed out use the engine's convention (rects from the bottom-left). Each sprite also has a
// reference file, "UI/Kit/btn_primary.sprite.json" = {"atlas": "UI/Kit", "sprite": "btn_primary"},
// which is what Resources::Load<Sprite>("UI/Kit/btn_primary") reads; the atlas and its texture are
// loaded from the resources folder once and shared by all its sprites (the texture's size is read at
// load, its pixels are decoded when something first draws or reads them).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace engine {

class SpriteAtlas final : public Object {
public:
    /// Gives the texture at a resource path, or nullptr with `*error` set.
    using TextureLoader = std::function<std::shared_ptr<Texture2D>(const std::string& path, std::string* error)>;

    /// The atlas an index describes, over the texture `loadTexture` gives for the index's "texture".
    /// The index comes from outside the program, so everything is checked: its JSON, its format,
    /// the texture's size against the stated one, each rect inside the texture, each border inside
    /// its rect, names present and unique. Nullptr with `*error` ("<source>: ...") otherwise.
    static std::unique_ptr<SpriteAtlas> Parse(std::string_view index, const std::string& source,
                                              const TextureLoader& loadTexture, std::string* error = nullptr);

    /// The shared texture of every sprite.
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    /// The sprite `name`, or nullptr when the atlas has none of that name.
    std::shared_ptr<Sprite> GetSprite(const std::string& name) const;
    /// Every sprite's name, sorted.
    std::vector<std::string> spriteNames() const;
    int spriteCount() const { return static_cast<int>(sprites_.size()); }

private:
    explicit SpriteAtlas(std::string name) : Object(std::move(name)) {}
    std::shared_ptr<Texture2D> texture_;
    std::map<std::string, std::shared_ptr<Sprite>, std::less<>> sprites_;
};

/// What a sprite reference file names: a sprite of an atlas.
struct SpriteReference {
    /// The atlas's resource path ("UI/Kit").
    std::string atlas;
    std::string sprite;
};

/// Reads a sprite reference file; false with `*error` ("<source>: ...") when it is not one.
bool ParseSpriteReference(std::string_view bytes, const std::string& source, SpriteReference* out,
                          std::string* error = nullptr);

}  // namespace engine
