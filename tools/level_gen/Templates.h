#pragma once
// The templates every level shares, read from a small text file: the line's tail segments, its
// landing effect, the scripted line's tail, the skins (simple coloured primitives), and the tail
// textures of the skins that have one.
//
//   # a comment: '#' and a space, to the end of the line ("#F4A340" is a colour)
//   template Line/Tail2 shape=Cube colour=#FFB031 scale=1,1,0
//                                  a template at that resource path; its top object is named after
//                                  the path's last part and may draw a shape itself (shape=,
//                                  colour=) and have a transform (pos=, rot=, scale=)
//   part Ball Sphere #E8762B scale=1.1,1.1,1.1 [pos=x,y,z] [rot=x,y,z] [parent=Name]
//                                  a child object drawing a shape, below the top object or below
//                                  an earlier part; parts keep the order they are written in
//   part Burst particles #FFE3A3   a child holding a particle system (a short burst in that colour;
//        [count=30 speed=4 size=0.25 life=0.5]   its particle count, speed, size and seconds of life)
//   texture Line/TailTextures/tail_cat 16 stripes #F4A340 #FFF3E0
//                                  a square PNG of that size: stripes, checks, dots or waves in
//                                  two colours; the level's tail textures, in the order written
//
// Vectors are "x,y,z" (each part within +-1000); shapes are Cube, Sphere, Cylinder, Capsule, Plane,
// Quad. Template and texture paths are relative resource paths (see Chart.h), each written once.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/level_gen/SceneJson.h"

namespace level_gen {

struct TemplateFile {
    /// Resource path without extension ("Skin/prefab/skin_Cat").
    std::string path;
    Json document;
    int line = 0;  ///< of its "template" line, for messages
};

struct TextureFile {
    std::string path;
    int size = 16;
    /// RGBA, row by row.
    std::vector<uint8_t> rgba;
    int line = 0;  ///< for messages
};

struct TemplatesResult {
    bool success = false;
    std::string error;
    std::vector<TemplateFile> templates;
    std::vector<TextureFile> textures;
};

TemplatesResult BuildTemplates(std::string_view text, const std::string& sourceName, EngineSupport& engine);

/// `texture` as the bytes of a PNG file; false when it cannot be encoded.
bool EncodePng(const TextureFile& texture, std::string* png);

}  // namespace level_gen
