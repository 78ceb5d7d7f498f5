#pragma once
// Caps on what outside data (downloaded bundles, the scene and template files and pictures inside
// them) may make the engine allocate or recurse into. One set for the process, read on any thread;
// the defaults leave room for every shipped asset many times over.

#include <cstdint>

namespace engine {

struct ResourceLimits {
    /// Largest uncompressed size of one bundle entry; a larger one is refused before it is read.
    uint64_t maxBundleEntryBytes = uint64_t{64} << 20;
    /// Largest sum of a bundle's uncompressed entry sizes; a larger bundle is refused when opened.
    uint64_t maxBundleTotalBytes = uint64_t{512} << 20;
    /// Largest picture that is decoded: each side, and the pixel count (64 MiB of RGBA by default).
    int maxPictureWidth = 8192;
    int maxPictureHeight = 8192;
    uint64_t maxPicturePixels = uint64_t{16} << 20;
    /// How many templates deep a chain of template references may go while it is built (a template
    /// referring to one that refers to another ... counts one per template).
    int maxTemplateDepth = 64;

    /// The limits in force.
    static ResourceLimits Get();
    /// Replaces the limits; loads already under way may still see the old ones.
    static void Set(const ResourceLimits& limits);
};

}  // namespace engine
