#pragma once
// Global shader keywords: switches that select a variant in every shader that knows them
// ("DEPTH_ON" / "DEPTH_OFF" for the fog shader's depth variant). Materials have their own
// keywords as well (Material::EnableKeyword); a renderer honours both.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Shader {
public:
    /// Turns a global keyword on. Keywords are case-sensitive.
    static void EnableKeyword(std::string_view keyword);
    static void DisableKeyword(std::string_view keyword);
    static bool IsKeywordEnabled(std::string_view keyword);
    /// Every global keyword that is on, sorted.
    static std::vector<std::string> enabledGlobalKeywords();
    /// Turns every global keyword off (the engine does this on Reset).
    static void DisableAllKeywords();
};

}  // namespace engine
