#pragma once
// Scene and template files: trees of game objects in JSON.
//
// Files and names
//   A scene is "<Name>.scene.json" (built-in scenes under the resources folder, listed in
//   SceneList.json; bundle scenes anywhere in the bundle); a template is "<path>.template.json",
//   loaded by Resources::Load<GameObject>("<path>") or a bundle's LoadAsset<GameObject>. Both
//   files have the same shape; a template holds exactly one top-level object.
//   The build cooks each file of the resources folder into a binary form beside it
//   ("<Name>.scene.cooked", "<path>.template.cooked"; detail/CookedDocument.h) holding the same
//   values; a folder file with a cooked sibling loads from that. Every loader takes either form and
//   tells them apart by the bytes (the cooked header), never by the name, and both forms give the
//   same objects and the same errors (with JSON pointers into the source's structure).
//
// Document
//   {
//     "version": 1,                          optional; 1 is the only version
//     "objects": [ <object>, ... ]           the scene's roots, or the template's one object
//   }
//
// Object (every key optional)
//   {
//     "name": "Player",                      default "GameObject"
//     "tag": "Guide",                        default "Untagged"
//     "layer": 2,                            0 to 31, default 0
//     "active": false,                       the object's own active flag, default true
//     "static": true,                        default false
//     "transform": {                         local to the parent
//       "position": [0, 1.5, 0],             default [0, 0, 0]
//       "rotation": [0, 90, 0],              Euler degrees (applied Z, X, Y), or a quaternion
//                                            [x, y, z, w]; default no rotation
//       "scale": [1, 1, 1]                   default [1, 1, 1]
//     },
//     "components": [ <component>, ... ],    in order; the transform is not listed
//     "children": [ <object>, ... ]          in sibling order
//   }
//
// Component
//   {
//     "type": "Mover",                       the name it is registered under (ComponentRegistry.h)
//     "enabled": false,                      behaviours only; default true
//     "fields": { "speed": 2.5, ... }        fields left out keep the component's defaults
//   }
//
// Field values, by the field's C++ type
//   bool                  true / false
//   integers              a whole number within the type's range (2.0 is accepted, 2.5 is not)
//   float, double         a number
//   std::string           a string
//   Vector2, Vector3      [x, y] / [x, y, z], or {"x": .., "y": .., "z": ..}
//   Quaternion            Euler degrees [x, y, z], or [x, y, z, w] / {"x", "y", "z", "w"}
//                         (normalised; a zero quaternion is an error)
//   Color                 "#RRGGBB", "#RRGGBBAA" (also "#RGB", "#RGBA", basic names such as
//                         "white"), or [r, g, b] / [r, g, b, a] / {"r", "g", "b", "a"} from 0 to 1
//   enums                 the value as a number, or its name where the field lists names
//   std::vector<T>        an array of T's values
//   Ref<GameObject>, Ref<Transform>, Ref<SomeComponent>
//                         null, or
//                         {"ref": "Root/Child/Grandchild"}   an object of the same file by the names
//                             from a top-level object down (in a template also relative to its one
//                             object: "Child/Grandchild"); the first object of each name is taken
//                         {"template": "Skin/prefab/skin_1"}  a template's top object
//                         either with "component": "BoxCollider" to pick the component of that
//                         registered type (otherwise the first component the Ref's type accepts)
//   Ref<SomeAsset>        null, or {"asset": "Audios/Minuet"}: an asset of a registered kind
//                         (AssetKinds.h) by resource path
//   Templates and assets referred to from a bundle's file are looked up in that bundle first,
//   then in the resources folder. Resource paths are relative, without "." or ".." parts.
//
// Errors
//   Anything else (unknown keys, an unknown component type or field, a value of the wrong kind,
//   a reference that does not resolve, a template or asset that cannot be loaded, unreadable or
//   invalid JSON, objects nested deeper than 256 levels, JSON nested deeper than those objects need,
//   template references chained deeper than ResourceLimits::maxTemplateDepth) fails the whole load
//   with one message that names the file and the JSON pointer of the value:
//     "scenes/Minuet.scene.json: /objects/3/components/1/fields/speed: expected a number, found a string"
//   and leaves nothing behind: the objects built so far are destroyed before any of their hooks ran.
//
// Loading builds every object inactive outside all scenes, then sets fields (so references may
// point forward in the file), then hands the top-level objects to their scene and activates them
// in file order: Awake and OnEnable run only once the whole file has been read.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

/// The outcome of reading or writing a file; `error` names the file and the place inside it.
struct SceneFileResult {
    bool success = false;
    std::string error;
    explicit operator bool() const { return success; }
};

class SceneFile {
public:
    /// Builds a scene document's objects (JSON text or cooked bytes) as roots of `scene` and
    /// activates them. `fileName` names the document in messages; templates and assets it refers
    /// to come from the resources folder.
    static SceneFileResult LoadScene(std::string_view text, const std::string& fileName, Scene* scene);
    /// The same for a file on disk (named in messages by its path).
    static SceneFileResult LoadSceneFromFile(const std::string& path, Scene* scene);

    /// Writes object trees as a document (two-space indented JSON): each of `roots` becomes a
    /// top-level object, so one root makes a template. Fails on components that are not
    /// registered, references outside the trees (other than to templates and loaded assets) and
    /// values JSON cannot hold.
    static SceneFileResult Save(const std::vector<GameObject*>& roots, std::string* text);
    /// The same into a file, replaced only once the whole text is written.
    static SceneFileResult SaveToFile(const std::vector<GameObject*>& roots, const std::string& path);
};

}  // namespace engine
