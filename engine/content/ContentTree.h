// One object tree of a content file (a scene's objects, or a template's root object): read
// from its JSON definition, then either checked with throwaway components (no Engine needed)
// or built into staged objects. Both walks share one reader, so what the check accepts is
// exactly what the build binds. Used by Content only. Main thread only.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/ContentJson.h"

namespace engine {

class Content;
class Engine;
class GameObject;

namespace content {

using NameSet = std::set<std::string, std::less<>>;

// Texts are views: the file's path and the template's name live as long as the content.
struct TreeFile {
    std::string_view file;          // the file's path, for messages
    const Json* objects = nullptr;  // a scene: its list of object definitions
    const Json* root = nullptr;     // a template: its root object's definition
    bool isTemplate = false;
    std::string_view rootName;  // a template's root object is named after the template unless given
};

// Checks every object, component, field and reference of the tree. A template may refer to
// objects outside itself by the names in outsideNames (the scenes' objects); those are found
// when an instance is built. On success the tree's object names are added to names, if given.
[[nodiscard]] bool CheckTree(const Content& content, const TreeFile& file,
                             const NameSet& outsideNames, NameSet* names, std::string* error);

// Builds the tree into staged objects, in file order with parents before children, with
// fields bound and references resolved. On error out is left empty and nothing is kept.
[[nodiscard]] bool BuildTree(const Content& content, const TreeFile& file, Engine& engine,
                             std::vector<std::unique_ptr<GameObject>>& out, std::string* error);

}  // namespace content
}  // namespace engine
