// Scenes, templates and project settings read from JSON files (content/).
//
// Layout of a content folder (the file format is described in content/FORMAT.md):
//   project.json         format version, layers (name -> number), build list of scenes, physics
//   scenes/*.json        one scene each
//   templates/*.json     one object template each
// Content is read and checked once at start-up, without an Engine: every component is created
// through the registry and its fields are checked by name and type, every object, component,
// template and event reference is checked. Building a scene or a template later creates staged
// objects that the engine adopts. Errors name the file, object, component and field:
//   content/scenes/TestScene.json: object "Capsule": component "FoodDrop": field "listSize":
//   expected an integer, got "three"
// and nothing is half-built.
// Main thread only.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class ComponentRegistry;
class Engine;
class GameObject;

// The only content format this build reads; files must say "format": 1.
inline constexpr int kContentFormat = 1;

// One object template. Entries live as long as their Content, so TemplateRef may point at them
// (templates may refer to themselves and to each other: tier N's "blueprint" is tier N+1).
struct Template {
    std::string name;
    std::string file;
    nlohmann::json definition;  // the root object's definition
};

struct ProjectSettings {
    std::map<std::string, int, std::less<>> layers;  // name -> 0..31
    std::vector<std::string> buildScenes;            // build index order
    // Physics settings as the project sets them, for the physics module to apply.
    Vec2 gravity{0.0f, -9.81f};                        // metres per second squared
    std::vector<std::array<int, 2>> ignoreLayerPairs;  // layer numbers that never collide
};

class Content {
public:
    // Reads and checks a content folder. The registry must hold every component the content
    // names and must outlive the Content (the Engine's registry does). Checking creates each
    // component once and walks its Reflect without loading it, so component constructors must
    // have no side effects. Null with a message naming file, object, component and field on
    // any error.
    [[nodiscard]] static std::unique_ptr<Content> Load(const std::string& dir,
                                                       const ComponentRegistry& registry,
                                                       std::string* error);
    ~Content();
    Content(const Content&) = delete;
    Content& operator=(const Content&) = delete;

    [[nodiscard]] const ProjectSettings& Project() const { return project_; }
    [[nodiscard]] const Template* FindTemplate(std::string_view name) const;
    [[nodiscard]] bool HasScene(std::string_view name) const;
    [[nodiscard]] std::vector<std::string> SceneNames() const;         // sorted by name
    [[nodiscard]] int BuildIndexOf(std::string_view sceneName) const;  // -1 if not in the build
    [[nodiscard]] std::string SceneNameAt(int buildIndex) const;       // empty if out of range

    // Creates every object of a scene as staged objects (Engine::NewStagedObject), in file
    // order with parents before children, adds their components, binds their fields and
    // resolves references once all of them exist. No hooks run: hand out to Engine::Adopt.
    // On error returns false with a message, and out is left empty.
    bool BuildScene(Engine& engine, std::string_view name,
                    std::vector<std::unique_ptr<GameObject>>& out, std::string* error) const;
    // Same for a template's objects (root first). References name objects of the new instance
    // first, then active objects of the loaded scenes (Engine::Find); a name found in neither
    // is an error.
    bool BuildTemplate(Engine& engine, const Template& tmpl,
                       std::vector<std::unique_ptr<GameObject>>& out, std::string* error) const;

    [[nodiscard]] const ComponentRegistry& Registry() const { return *registry_; }

private:
    Content() = default;
    struct SceneFile {
        std::string name;
        std::string file;
        nlohmann::json definition;  // the "objects" array
    };
    ProjectSettings project_;
    std::map<std::string, Template, std::less<>> templates_;
    std::map<std::string, SceneFile, std::less<>> scenes_;
    const ComponentRegistry* registry_ = nullptr;
};

}  // namespace engine
