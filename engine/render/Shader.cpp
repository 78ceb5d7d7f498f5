/*
 * Keeps the global shader keywords in one process-wide sorted set, which all the methods share.
 */
#include "engine/render/Shader.h"

#include <set>

namespace engine {

namespace {
// Built on first use, so static initialisers elsewhere can call in early. std::less<> lets find
// take a string_view without building a string.
std::set<std::string, std::less<>>& keywords() {
    static std::set<std::string, std::less<>> s;
    return s;
}
}  // namespace

void Shader::EnableKeyword(std::string_view keyword) {
    if (!keyword.empty()) keywords().emplace(keyword);
}

void Shader::DisableKeyword(std::string_view keyword) {
    auto it = keywords().find(keyword);
    if (it != keywords().end()) keywords().erase(it);
}

bool Shader::IsKeywordEnabled(std::string_view keyword) { return keywords().find(keyword) != keywords().end(); }

std::vector<std::string> Shader::enabledGlobalKeywords() { return {keywords().begin(), keywords().end()}; }

void Shader::DisableAllKeywords() { keywords().clear(); }

}  // namespace engine
