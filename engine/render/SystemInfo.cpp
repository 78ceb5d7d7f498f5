/*
 * Answers which render texture formats are supported from one shared bitset, in which every format
 * starts as supported.
 */
#include "engine/render/SystemInfo.h"

#include <bitset>

namespace engine {

namespace {
// Must match the number of RenderTextureFormat values; a format past it reads as unsupported and
// cannot be set.
constexpr size_t kFormats = 8;
std::bitset<kFormats>& supported() {
    static std::bitset<kFormats> bits = std::bitset<kFormats>().set();
    return bits;
}
}  // namespace

bool SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat format) {
    const auto i = static_cast<size_t>(format);
    return i < kFormats && supported()[i];
}

void SystemInfo::SetSupportsRenderTextureFormat(RenderTextureFormat format, bool on) {
    const auto i = static_cast<size_t>(format);
    if (i < kFormats) supported()[i] = on;
}

void SystemInfo::ResetSupport() { supported().set(); }

}  // namespace engine
