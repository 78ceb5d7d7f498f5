#pragma once
// Packs the pictures of one UI atlas (each an SVG source and the PNG rendered from it) into one atlas
// picture and its index. The SVG's root element carries what the picture cannot: its size, the
// nine-patch border (data-border="left top right bottom", in pixels) and the pivot (data-pivot="x y",
// normalised, from the bottom-left). The same inputs always give the same bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace atlas_packer {

/// One sprite read from its SVG and PNG: pixels top row first, 4 bytes each (RGBA, straight alpha).
struct SpriteImage {
    std::string name;
    int width = 0;
    int height = 0;
    int border[4] = {0, 0, 0, 0};  // left, top, right, bottom
    float pivot[2] = {0.5f, 0.5f};
    std::vector<uint8_t> rgba;
};

/// A sprite's place in the atlas, in pixels from the atlas's top-left corner.
struct Placement {
    int x = 0;
    int y = 0;
};

/// Reads every "<name>.svg" of `svgDir` with "<name>.png" from `pngDir`, sorted by name. False with
/// `*error` naming the file and the reason at the first bad input.
bool ReadSprites(const std::string& svgDir, const std::string& pngDir, std::vector<SpriteImage>* sprites,
                 std::string* error);

/// Places `sprites` (in their given order) with `padding` pixels around each, in the smallest
/// atlas no side of which exceeds `maxSize`. False with `*error` when they do not fit.
bool Pack(const std::vector<SpriteImage>& sprites, int padding, int maxSize, std::vector<Placement>* placements,
          int* width, int* height, std::string* error);

struct Outputs {
    /// The atlas's resource path ("UI/Kit"): the picture is "<out>/UI/Kit.png", the index
    /// "<out>/UI/Kit.atlas.json", one sprite reference per sprite "<out>/UI/Kit/<name>.sprite.json".
    std::string atlas;
    std::string outDir;
    int padding = 2;
    int maxSize = 2048;
};

/// Packs and writes the atlas, its index and the sprite references, and deletes references of
/// sprites that are gone. False with `*error` set.
bool WriteAtlas(const std::vector<SpriteImage>& sprites, const Outputs& outputs, std::string* error);

}  // namespace atlas_packer
