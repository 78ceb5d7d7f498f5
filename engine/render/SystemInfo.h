#pragma once
// What the graphics device can do. The desktop backend reports its device; headless runs answer
// as an OpenGL 3.3 device does (depth textures supported).

namespace engine {

enum class RenderTextureFormat { ARGB32, Depth, ARGBHalf, Shadowmap, RGB565, ARGB4444, R8, RHalf };

class SystemInfo {
public:
    static bool SupportsRenderTextureFormat(RenderTextureFormat format);
    /// Set by the backend after it has made its context.
    static void SetSupportsRenderTextureFormat(RenderTextureFormat format, bool supported);
    /// Back to the headless answers.
    static void ResetSupport();
};

}  // namespace engine
