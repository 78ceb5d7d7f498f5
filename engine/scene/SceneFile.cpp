/*
 * Turns scene and template documents into game objects, and object trees back into text. Loading
 * parses first, builds the objects into a staging area next, and commits them to the scene last,
 * so an error in either earlier step returns before the scene is touched. The file variants wrap
 * the text ones with disk access and use the path to name the document in messages.
 */
#include "engine/scene/SceneFile.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/resources/detail/ResourceSystem.h"
#include "engine/scene/detail/SceneDocument.h"

namespace engine {

namespace detail {

GameObject* BuildTemplateFile(std::string bytes, const std::string& fileName, AssetScope* scope, std::string* error) {
    ParsedDocument doc;
    if (!ParseAnyDocument(std::move(bytes), fileName, &doc, error)) return nullptr;
    return BuildTemplate(doc, fileName, scope, error);
}

}  // namespace detail

SceneFileResult SceneFile::LoadScene(std::string_view text, const std::string& fileName, Scene* scene) {
    SceneFileResult r;
    if (!scene || !scene->isLoaded()) {
        r.error = fileName + ": the target scene is not loaded";
        return r;
    }
    detail::ParsedDocument doc;
    detail::StagedScene staged;
    if (!detail::ParseAnyDocument(std::string(text), fileName, &doc, &r.error) ||
        !detail::BuildScene(doc, fileName, &detail::ResourceSystem::Get().folder(), &staged, &r.error))
        return r;
    staged.CommitTo(scene);
    r.success = true;
    return r;
}

SceneFileResult SceneFile::LoadSceneFromFile(const std::string& path, Scene* scene) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // An empty file sets the fail bit on s, not on in, so it goes on to the parser as empty text
    // instead of being reported as unreadable.
    if (in) s << in.rdbuf();
    if (!in || in.bad()) return {false, path + ": the file cannot be read"};
    return LoadScene(s.str(), path, scene);
}

SceneFileResult SceneFile::Save(const std::vector<GameObject*>& roots, std::string* text) {
    SceneFileResult r;
    detail::Json doc;
    if (!detail::WriteDocument(roots, &doc, &r.error)) return r;
    *text = doc.dump(2) + "\n";
    r.success = true;
    return r;
}

SceneFileResult SceneFile::SaveToFile(const std::vector<GameObject*>& roots, const std::string& path) {
    std::string text;
    SceneFileResult r = Save(roots, &text);
    if (!r) {
        r.error = path + ": " + r.error;
        return r;
    }
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes the buffered text, so a late write error shows up in the check below,
        // before the old file is replaced.
        out.close();
        if (!out) {
            std::remove(temp.c_str());
            return {false, path + ": the file cannot be written"};
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return {false, path + ": the file cannot be replaced"};
    }
    return {true, {}};
}

}  // namespace engine
