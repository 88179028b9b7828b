// Scenes, templates and project settings read from JSON files (content/).
//
// Layout of a content folder:
//   project.json         format version, layers (name -> number), build list of scenes
//   scenes/*.json        one scene each
//   templates/*.json     one object template each
// Content is read and checked once at start-up; building a scene or a template later creates
// unregistered objects that the engine adopts. Errors name the file, object and field, and
// nothing is half-built.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ComponentRegistry;
class Engine;
class GameObject;

struct Template {
    std::string name;
    std::string file;
    nlohmann::json definition;  // the root object's definition
};

struct ProjectSettings {
    std::map<std::string, int, std::less<>> layers;  // name -> 0..31
    std::vector<std::string> buildScenes;            // build index order
    float gravity = -9.81f;                          // metres per second squared, along y
};

class Content {
public:
    // Reads and checks a content folder. Null with a clear message on any error.
    [[nodiscard]] static std::unique_ptr<Content> Load(const std::string& dir,
                                                       const ComponentRegistry& registry,
                                                       std::string* error);
    ~Content();

    [[nodiscard]] const ProjectSettings& Project() const { return project_; }
    [[nodiscard]] const Template* FindTemplate(std::string_view name) const;
    [[nodiscard]] bool HasScene(std::string_view name) const;
    [[nodiscard]] int BuildIndexOf(std::string_view sceneName) const;  // -1 if not in the build
    [[nodiscard]] std::string SceneNameAt(int buildIndex) const;       // empty if out of range

    // Creates every object of a scene, binds fields and resolves references. On error returns
    // false with a message, and out is left empty.
    bool BuildScene(Engine& engine, std::string_view name,
                    std::vector<std::unique_ptr<GameObject>>& out, std::string* error) const;
    // Creates a template's objects (root first). Same error rules.
    bool BuildTemplate(Engine& engine, const Template& tmpl,
                       std::vector<std::unique_ptr<GameObject>>& out, std::string* error) const;

private:
    Content() = default;
    struct SceneFile {
        std::string name;
        std::string file;
        nlohmann::json definition;
    };
    ProjectSettings project_;
    std::map<std::string, Template, std::less<>> templates_;
    std::map<std::string, SceneFile, std::less<>> scenes_;
    const ComponentRegistry* registry_ = nullptr;
};

}  // namespace engine
