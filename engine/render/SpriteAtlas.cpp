/*
 * Turns an atlas index into named sprites that share one texture, and reads the small files that
 * point at a sprite in an atlas. Parse checks the index header first, then loads the texture and
 * compares its size, then checks and builds the sprites one at a time. The first problem ends the
 * parse with a message, and the partly built atlas is discarded with it. Each sprite holds the
 * texture too, so a sprite may outlive its atlas.
 */
#include "engine/render/SpriteAtlas.h"

#include <cmath>
#include <cstdint>

#include "engine/core/Json.h"
#include "engine/resources/detail/AssetScope.h"

namespace engine {

namespace {

// Always returns false, so a caller can report and return in one statement; a null `error` just
// drops the message.
bool fail(std::string* error, const std::string& what) {
    if (error) *error = what;
    return false;
}

// `count` whole numbers, each within [0, limit].
bool readInts(const nlohmann::json& value, size_t count, int64_t limit, int64_t* out) {
    if (!value.is_array() || value.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        // A number written with a fraction or exponent, such as 4.0, is refused even when its
        // value is whole.
        if (!value[i].is_number_integer()) return false;
        const int64_t v = value[i].get<int64_t>();
        if (v < 0 || v > limit) return false;
        out[i] = v;
    }
    return true;
}

// The largest side a texture may have, and so any rect or border within it.
constexpr int64_t kMaxSide = 1 << 16;

}  // namespace

std::unique_ptr<SpriteAtlas> SpriteAtlas::Parse(std::string_view index, const std::string& source,
                                                const TextureLoader& loadTexture, std::string* error) {
    nlohmann::json doc;
    if (!ParseJson(index, source, &doc, error)) return nullptr;
    // Puts the source in front of each message and returns the null atlas, so each check below is
    // a single return.
    auto refuse = [&](const std::string& why) -> std::unique_ptr<SpriteAtlas> {
        fail(error, source + ": " + why);
        return nullptr;
    };
    if (!doc.is_object()) return refuse("an atlas index is a JSON object");
    // `contains` must come first: indexing a missing key would add a null entry to this non-const
    // document, and is not allowed at all on the const sprite entries below.
    if (!doc.contains("format") || doc["format"] != 1) return refuse("\"format\" must be 1");
    if (!doc.contains("texture") || !doc["texture"].is_string() ||
        !detail::IsValidResourcePath(doc["texture"].get<std::string>()))
        return refuse("\"texture\" must be the texture's resource path");
    int64_t size[2] = {};
    // Accepts whole sides from 1 to kMaxSide. Zero is refused here, though readInts allows it for
    // positions and borders.
    auto side = [&](const char* key, int64_t* out) {
        if (!doc.contains(key) || !doc[key].is_number_integer()) return false;
        *out = doc[key].get<int64_t>();
        return *out > 0 && *out <= kMaxSide;
    };
    if (!side("width", &size[0]) || !side("height", &size[1]))
        return refuse("\"width\" and \"height\" must be the texture's size in pixels");
    if (!doc.contains("sprites") || !doc["sprites"].is_array()) return refuse("\"sprites\" must be an array");

    const std::string texturePath = doc["texture"].get<std::string>();
    std::string why;
    // An empty loader counts as a failed load instead of being called, and leaves `why` empty, so
    // the message then ends without a reason.
    std::shared_ptr<Texture2D> texture = loadTexture ? loadTexture(texturePath, &why) : nullptr;
    if (!texture) return refuse("its texture '" + texturePath + "' cannot be loaded" + (why.empty() ? "" : ": " + why));
    // Rects are measured against the stated size, so a picture of another size would make them cut
    // out the wrong pixels.
    if (texture->width() != size[0] || texture->height() != size[1])
        return refuse("the texture '" + texturePath + "' is " + std::to_string(texture->width()) + " x " +
                      std::to_string(texture->height()) + ", the index says " + std::to_string(size[0]) + " x " +
                      std::to_string(size[1]));

    auto atlas = std::unique_ptr<SpriteAtlas>(new SpriteAtlas(texture->name()));
    atlas->texture_ = texture;
    const auto& sprites = doc["sprites"];
    for (size_t i = 0; i < sprites.size(); ++i) {
        const auto& e = sprites[i];
        const std::string at = "sprite " + std::to_string(i);
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty())
            return refuse(at + " has no name");
        const std::string name = e["name"].get<std::string>();
        const std::string which = "sprite '" + name + "'";
        // Checked before building, because emplace would silently keep the first sprite of that
        // name.
        if (atlas->sprites_.count(name)) return refuse("two sprites are named '" + name + "'");
        int64_t r[4] = {};
        if (!e.contains("rect") || !readInts(e["rect"], 4, kMaxSide, r))
            return refuse(which + ": \"rect\" must be four whole pixel numbers [x, y, width, height]");
        if (r[2] == 0 || r[3] == 0) return refuse(which + ": the rect is empty");
        // Each number is at most 65536, so the 64-bit sums cannot overflow. A rect may touch the
        // edge: x 500 with width 12 fits a texture 512 wide.
        if (r[0] + r[2] > size[0] || r[1] + r[3] > size[1])
            return refuse(which + ": the rect [" + std::to_string(r[0]) + ", " + std::to_string(r[1]) + ", " +
                          std::to_string(r[2]) + ", " + std::to_string(r[3]) + "] reaches outside the " +
                          std::to_string(size[0]) + " x " + std::to_string(size[1]) + " texture");
        // Stays all zero when the entry has no border, which makes a sprite that is not sliced.
        int64_t b[4] = {};
        if (e.contains("border")) {
            if (!readInts(e["border"], 4, kMaxSide, b))
                return refuse(which + ": \"border\" must be four whole pixel numbers [left, top, right, bottom]");
            // Still in index order (left, top, right, bottom), so 0 and 2 add up across the width
            // and 1 and 3 down the height. The two sides may meet exactly, leaving no middle.
            if (b[0] + b[2] > r[2] || b[1] + b[3] > r[3])
                return refuse(which + ": the border is wider or taller than the rect");
        }
        Vector2 pivot(0.5f, 0.5f);
        if (e.contains("pivot")) {
            const auto& p = e["pivot"];
            // The pivot need not lie within 0 to 1, so a point outside the rect is accepted.
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number() ||
                !std::isfinite(p[0].get<double>()) || !std::isfinite(p[1].get<double>()))
                return refuse(which + ": \"pivot\" must be two numbers");
            pivot = Vector2(p[0].get<float>(), p[1].get<float>());
        }
        // The index counts rows from the top, the engine from the bottom.
        Sprite::Rect rect{static_cast<float>(r[0]), static_cast<float>(size[1] - r[1] - r[3]), static_cast<float>(r[2]),
                          static_cast<float>(r[3])};
        // Reorders left, top, right, bottom into the struct's left, bottom, right, top.
        Sprite::Border border{static_cast<float>(b[0]), static_cast<float>(b[3]), static_cast<float>(b[2]),
                              static_cast<float>(b[1])};
        // With a texture 668 high, the index rect [10, 20, 100, 40] has become y = 668 - 20 - 40 =
        // 608, and a border [4, 6, 8, 10] has become left 4, bottom 10, right 8, top 6. The
        // texture was checked above, so Create does not return null.
        auto sprite = Sprite::Create(texture, rect, pivot, border);
        // Create named the sprite after the texture, so its own name is set here.
        sprite->set_name(name);
        atlas->sprites_.emplace(name, std::move(sprite));
    }
    return atlas;
}

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(const std::string& name) const {
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : it->second;
}

std::vector<std::string> SpriteAtlas::spriteNames() const {
    std::vector<std::string> names;
    names.reserve(sprites_.size());
    // The map is ordered by name, which gives the sorted result without a sort.
    for (const auto& [name, sprite] : sprites_) names.push_back(name);
    return names;
}

// `*out` may already be filled when the path check fails, so use it only after a true result.
// Whether the atlas exists or holds that sprite is not checked here.
bool ParseSpriteReference(std::string_view bytes, const std::string& source, SpriteReference* out, std::string* error) {
    nlohmann::json doc;
    if (!ParseJson(bytes, source, &doc, error)) return false;
    if (!doc.is_object() || !doc.contains("atlas") || !doc["atlas"].is_string() || !doc.contains("sprite") ||
        !doc["sprite"].is_string() || doc["sprite"].get<std::string>().empty())
        return fail(error, source + ": a sprite reference names its \"atlas\" and its \"sprite\"");
    out->atlas = doc["atlas"].get<std::string>();
    out->sprite = doc["sprite"].get<std::string>();
    if (!detail::IsValidResourcePath(out->atlas))
        return fail(error, source + ": '" + out->atlas + "' is not an atlas resource path");
    return true;
}

}  // namespace engine
