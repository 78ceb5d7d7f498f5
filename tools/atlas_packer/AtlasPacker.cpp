/*
 * Turns a folder of SVG files and their rendered PNGs into one atlas picture, a JSON index and a
 * small reference file per sprite. ReadSprites() checks each pair and returns the sprites in name
 * order; WriteAtlas() takes that list, has Pack() place it, copies the pixels and writes the
 * results. Placements share the index of their sprite throughout, whatever order the packing used.
 * Failures travel up as false with a message set by fail(), and the work stops at the first one.
 */
#include "AtlasPacker.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "engine/render/ImageDecode.h"
#include "engine/resources/detail/AssetScope.h"

// The encoder is compiled here with internal linkage, as the engine does with its decoder.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace fs = std::filesystem;

namespace atlas_packer {

namespace {

// Returns false in every case, so a caller can report and leave in one statement; a null `error`
// just drops the message.
bool fail(std::string* error, const std::string& what) {
    if (error) *error = what;
    return false;
}

// Sprite names become resource path parts and JSON keys: kept to one plain spelling.
bool validName(const std::string& name) {
    if (name.empty()) return false;
    // Explicit ranges keep the test independent of the locale, unlike std::isalnum.
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// "128" or "128px"; anything else (percentages, "em", fractions) has no fixed pixel size.
bool parsePixels(const char* text, int* out) {
    // pugixml gives "" for a missing attribute, so an absent width or height is refused here as
    // empty text.
    std::string s(text);
    if (s.size() > 2 && s.compare(s.size() - 2, 2, "px") == 0) s.resize(s.size() - 2);
    // Five digits at most keeps std::stoi far from overflow. A bare "px" keeps its letters, since
    // the suffix is cut only from longer text, and fails the digit test.
    if (s.empty() || s.size() > 5 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    *out = std::stoi(s);
    return *out > 0;
}

// Takes exactly four counts separated by white space; zeros are allowed. On failure `out` may
// already hold the first counts.
bool parseBorder(const std::string& text, int out[4]) {
    std::istringstream in(text);
    std::string part;
    int n = 0;
    while (in >> part) {
        // Testing n before the store keeps a fifth value from being written past the end of `out`.
        if (n == 4 || part.size() > 5 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        out[n++] = std::stoi(part);
    }
    return n == 4;
}

bool parsePivot(const std::string& text, float out[2]) {
    std::istringstream in(text);
    float x = 0, y = 0;
    std::string rest;
    // The extra read must fail: a third word, or a tail such as the "%" in "0.5 50%", makes the
    // pivot invalid.
    if (!(in >> x >> y) || (in >> rest)) return false;
    if (!std::isfinite(x) || !std::isfinite(y) || x < 0 || x > 1 || y < 0 || y > 1) return false;
    out[0] = x;
    out[1] = y;
    return true;
}

bool readFile(const fs::path& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    // An empty file inserts no characters and sets the fail state of `s` only, so the result is
    // true with empty bytes and the decoder has to judge them.
    s << in.rdbuf();
    *bytes = s.str();
    return true;
}

// The error code of create_directories is not looked at: if the folder is missing, the stream does
// not open and the check at the end reports it.
bool writeFile(const fs::path& path, const std::string& bytes, std::string* error) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so testing the stream afterwards also catches a write that fails
    // only then, such as on a full disk.
    out.close();
    if (!out) return fail(error, path.string() + ": cannot be written");
    return true;
}

// Fills `sprite` step by step, checking the SVG's own data before the PNG is opened. On failure
// the sprite is left half filled, so the caller must drop it.
bool readSprite(const fs::path& svg, const fs::path& png, SpriteImage* sprite, std::string* error) {
    const std::string where = svg.string();
    sprite->name = svg.stem().string();
    if (!validName(sprite->name))
        return fail(error,
                    where + ": the sprite name '" + sprite->name + "' must be lower-case letters, digits and '_' only");

    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_file(svg.c_str());
    if (!parsed) return fail(error, where + ": not readable as XML: " + parsed.description());
    pugi::xml_node root = doc.document_element();
    if (std::string(root.name()) != "svg") return fail(error, where + ": the root element is not <svg>");
    if (!parsePixels(root.attribute("width").value(), &sprite->width) ||
        !parsePixels(root.attribute("height").value(), &sprite->height))
        return fail(error, where + ": the <svg> element needs width and height in whole pixels");
    // Border and pivot are optional; without the attribute the sprite keeps the values it was
    // created with.
    if (pugi::xml_attribute b = root.attribute("data-border")) {
        if (!parseBorder(b.value(), sprite->border))
            return fail(error, where + ": data-border=\"" + b.value() +
                                   "\" is not four whole pixel counts (left top right bottom)");
        // Opposite borders may use up the whole side: 8 and 8 fit a 16-pixel width and leave no
        // middle, while 8 and 9 are refused.
        if (sprite->border[0] + sprite->border[2] > sprite->width ||
            sprite->border[1] + sprite->border[3] > sprite->height)
            return fail(error, where + ": data-border=\"" + b.value() + "\" is wider or taller than the " +
                                   std::to_string(sprite->width) + " x " + std::to_string(sprite->height) + " picture");
    }
    if (pugi::xml_attribute p = root.attribute("data-pivot"))
        if (!parsePivot(p.value(), sprite->pivot))
            return fail(error, where + ": data-pivot=\"" + p.value() + "\" is not two numbers from 0 to 1");

    std::string bytes;
    if (!readFile(png, &bytes))
        return fail(error, png.string() + ": missing (the picture rendered from " + svg.filename().string() + ")");
    engine::ImageDecodeResult decoded =
        engine::DecodeImage({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, png.filename().string());
    if (!decoded.success) return fail(error, png.string() + ": " + decoded.error);
    const engine::Texture2D& t = *decoded.texture;
    // The border is counted in the SVG's pixels, so a PNG rendered at another scale would not line
    // up with it.
    if (t.width() != sprite->width || t.height() != sprite->height)
        return fail(error, png.string() + ": is " + std::to_string(t.width()) + " x " + std::to_string(t.height()) +
                               ", but " + svg.filename().string() + " says " + std::to_string(sprite->width) + " x " +
                               std::to_string(sprite->height));
    // The decoder keeps rows bottom-up; the atlas picture is written top row first.
    const size_t row = static_cast<size_t>(t.width()) * 4;
    sprite->rgba.resize(t.pixels().size());
    // Row y lands at height - 1 - y: in a picture 3 rows high, decoded row 0 becomes row 2 and row
    // 1 stays.
    for (int y = 0; y < t.height(); ++y)
        std::copy_n(t.pixels().begin() + static_cast<std::ptrdiff_t>(row * y), row,
                    sprite->rgba.begin() + static_cast<std::ptrdiff_t>(row * (t.height() - 1 - y)));
    bool visible = false;
    // Starts at byte 3 and steps by 4 to look at alpha alone, stopping at the first pixel that is
    // not fully transparent.
    for (size_t i = 3; i < sprite->rgba.size() && !visible; i += 4) visible = sprite->rgba[i] != 0;
    if (!visible) return fail(error, where + ": renders nothing (every pixel is transparent)");
    return true;
}

// Callback for the PNG encoder; `context` is the std::string to fill. It appends because the
// encoder may hand over its output in several parts.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

// The sprites' old content is cleared only once the folder has been listed. If a sprite then
// fails, those read before it remain in the vector.
bool ReadSprites(const std::string& svgDir, const std::string& pngDir, std::vector<SpriteImage>* sprites,
                 std::string* error) {
    std::error_code ec;
    std::vector<fs::path> svgs;
    // The error_code forms keep an unreadable folder from throwing; an error ends the loop and is
    // reported after it. Subfolders are not entered.
    for (fs::directory_iterator it(svgDir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".svg") svgs.push_back(it->path());
    if (ec) return fail(error, svgDir + ": " + ec.message());
    if (svgs.empty()) return fail(error, svgDir + ": holds no .svg files");
    // Directory order differs between file systems; names do not.
    std::sort(svgs.begin(), svgs.end());
    sprites->clear();
    for (const fs::path& svg : svgs) {
        SpriteImage sprite;
        if (!readSprite(svg, fs::path(pngDir) / (svg.stem().string() + ".png"), &sprite, error)) return false;
        sprites->push_back(std::move(sprite));
    }
    return true;
}

// Lays the sprites on shelves, left to right and top to bottom, once for each power-of-two width
// from 64 up to maxSize, and keeps the layout with the smallest area. The height is not rounded to
// a power of two. The output parameters are written only when a layout fits.
bool Pack(const std::vector<SpriteImage>& sprites, int padding, int maxSize, std::vector<Placement>* placements,
          int* width, int* height, std::string* error) {
    if (sprites.empty()) return fail(error, "no sprites to pack");
    // Tallest first, so each shelf wastes little above its shorter sprites; the name settles ties.
    std::vector<size_t> order(sprites.size());
    // Indices are sorted rather than sprites, so placements[i] still belongs to sprites[i].
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const SpriteImage& l = sprites[a];
        const SpriteImage& r = sprites[b];
        if (l.height != r.height) return l.height > r.height;
        if (l.width != r.width) return l.width > r.width;
        return l.name < r.name;
    });
    int widest = 0;
    // Skipping widths below the widest padded sprite guarantees that a sprite moved to a new shelf
    // fits there.
    for (const auto& s : sprites) widest = std::max(widest, s.width + 2 * padding);

    int64_t bestArea = -1;
    for (int w = 64; w <= maxSize; w *= 2) {
        if (w < widest) continue;
        std::vector<Placement> placed(sprites.size());
        int x = 0, y = 0, shelf = 0;
        for (size_t i : order) {
            const int cw = sprites[i].width + 2 * padding;
            const int ch = sprites[i].height + 2 * padding;
            // With width 64, padding 1 and three 30 x 30 sprites, the cells are 32 wide. The first
            // two fill the shelf at (1,1) and (33,1); the third would reach 96, so it opens a
            // shelf at y 32 and lands at (1,33).
            if (x + cw > w) {
                y += shelf;
                x = 0;
                shelf = 0;
            }
            placed[i] = {x + padding, y + padding};
            x += cw;
            shelf = std::max(shelf, ch);
        }
        // y is the top of the last shelf, whose height has not been added yet.
        const int h = y + shelf;
        if (h > maxSize) continue;
        const int64_t area = int64_t{w} * h;
        // The strict comparison keeps the narrower width on a tie: three 30 x 30 sprites with
        // padding 1 take 64 x 64 or 128 x 32, both 4096 pixels, and 64 wins.
        if (bestArea < 0 || area < bestArea) {
            bestArea = area;
            *placements = std::move(placed);
            *width = w;
            *height = h;
        }
    }
    if (bestArea < 0)
        return fail(error, std::to_string(sprites.size()) + " sprites do not fit in an atlas of " +
                               std::to_string(maxSize) + " x " + std::to_string(maxSize) + " pixels");
    return true;
}

// Expects the sprites in name order, as ReadSprites() returns them, because the index is written
// in the order given. Packing, encoding and the duplicate check come before the first write, so
// their failures leave the output folder untouched.
bool WriteAtlas(const std::vector<SpriteImage>& sprites, const Outputs& outputs, std::string* error) {
    if (!engine::detail::IsValidResourcePath(outputs.atlas))
        return fail(error, "'" + outputs.atlas + "' is not a resource path (like UI/Kit)");
    std::vector<Placement> placements;
    int width = 0, height = 0;
    if (!Pack(sprites, outputs.padding, outputs.maxSize, &placements, &width, &height, error)) return false;

    // Zero bytes make the space not covered by a sprite transparent. The cast comes first so that
    // the product is computed in size_t, not int.
    std::vector<uint8_t> atlas(static_cast<size_t>(width) * height * 4, 0);
    auto px = [&](int x, int y) { return atlas.begin() + (static_cast<std::ptrdiff_t>(y) * width + x) * 4; };
    for (size_t i = 0; i < sprites.size(); ++i) {
        const SpriteImage& s = sprites[i];
        const Placement& p = placements[i];
        for (int y = 0; y < s.height; ++y)
            std::copy_n(s.rgba.begin() + static_cast<std::ptrdiff_t>(y) * s.width * 4, s.width * 4, px(p.x, p.y + y));
        // One ring of each sprite's edge pixels in its padding, so that filtering at the rect's edge
        // blends with the sprite itself rather than with the empty space around it.
        if (outputs.padding < 1) continue;
        // Clamping picks the nearest edge pixel, so corners repeat the corner pixel: for a sprite
        // at (1,1), ring position (-1,-1) copies its pixel (0,0) to atlas (0,0). The source is
        // read from the atlas, so the sprite's rows must be copied before this.
        for (int y = -1; y <= s.height; ++y) {
            const int sy = std::clamp(y, 0, s.height - 1);
            for (int x = -1; x <= s.width; ++x) {
                // Inside the sprite the pixels are already in place; only the ring is filled.
                if (y >= 0 && y < s.height && x >= 0 && x < s.width) continue;
                const int sx = std::clamp(x, 0, s.width - 1);
                std::copy_n(px(p.x + sx, p.y + sy), 4, px(p.x + x, p.y + y));
            }
        }
    }

    std::string pngBytes;
    if (!stbi_write_png_to_func(appendBytes, &pngBytes, width, height, 4, atlas.data(), width * 4))
        return fail(error, "the atlas picture could not be encoded");

    // Sorted by name (the sprites are), so the index reads the same whatever the packing order.
    nlohmann::ordered_json index;
    index["format"] = 1;
    index["texture"] = outputs.atlas;
    index["width"] = width;
    index["height"] = height;
    index["sprites"] = nlohmann::ordered_json::array();
    // Serves twice: to refuse duplicates, which would overwrite each other's reference file, and
    // later to tell which reference files are still current.
    std::set<std::string> names;
    for (size_t i = 0; i < sprites.size(); ++i) {
        const SpriteImage& s = sprites[i];
        if (!names.insert(s.name).second) return fail(error, "two sprites are named '" + s.name + "'");
        nlohmann::ordered_json e;
        e["name"] = s.name;
        // The rect covers the sprite alone, without padding or ring, with y counted from the top
        // row of the picture.
        e["rect"] = {placements[i].x, placements[i].y, s.width, s.height};
        e["border"] = {s.border[0], s.border[1], s.border[2], s.border[3]};
        e["pivot"] = {s.pivot[0], s.pivot[1]};
        index["sprites"].push_back(std::move(e));
    }

    // The same path serves as file stem and folder: atlas UI/Kit gives UI/Kit.png,
    // UI/Kit.atlas.json and UI/Kit/<name>.sprite.json below outDir.
    const fs::path base = fs::path(outputs.outDir) / outputs.atlas;
    if (!writeFile(base.string() + ".png", pngBytes, error)) return false;
    // One line per sprite: an index that reads (and diffs) like a table.
    std::string text = "{\n";
    // ordered_json keeps insertion order, so the header fields come out as set above. Each can end
    // with a comma because the sprite list follows them.
    for (const auto& [key, value] : index.items())
        if (key != "sprites") text += "  \"" + key + "\": " + value.dump() + ",\n";
    text += "  \"sprites\": [\n";
    for (size_t i = 0; i < index["sprites"].size(); ++i)
        text += "    " + index["sprites"][i].dump() + (i + 1 < index["sprites"].size() ? ",\n" : "\n");
    text += "  ]\n}\n";
    if (!writeFile(base.string() + ".atlas.json", text, error)) return false;
    for (const SpriteImage& s : sprites) {
        nlohmann::ordered_json ref;
        ref["atlas"] = outputs.atlas;
        ref["sprite"] = s.name;
        if (!writeFile(base / (s.name + ".sprite.json"), ref.dump() + "\n", error)) return false;
    }
    // A sprite whose SVG was removed must not stay loadable from an old build.
    std::error_code ec;
    // Collected first and removed after the loop, because deleting entries while a directory is
    // being iterated may or may not affect what the iterator still returns.
    std::vector<fs::path> stale;
    const std::string suffix = ".sprite.json";
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        // For "old.sprite.json" the last 12 characters match the suffix and "old" is looked up in
        // `names`; if absent, the file is stale. Files with other endings, or with nothing before
        // the suffix, are left alone.
        if (file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            !names.count(file.substr(0, file.size() - suffix.size())))
            stale.push_back(it->path());
    }
    for (const fs::path& p : stale) fs::remove(p, ec);
    return true;
}

}  // namespace atlas_packer
