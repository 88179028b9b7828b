/*
 * Loads a content folder into memory, checks all of it up front, and later builds game objects
 * from the stored JSON definitions. Load reads the project settings, then the header of every
 * template and scene, and only then checks the object trees, since these may refer to one another
 * by name. The helpers report a problem as a returned string, empty meaning success, and Load
 * stops at the first one. BuildScene and BuildTemplate hand the stored definitions to the tree
 * builder without changing them, so each can be built many times.
 */
#include "engine/content/Content.h"

#include <algorithm>
#include <filesystem>

#include "engine/content/ContentJson.h"
#include "engine/content/ContentTree.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace {

using content::Json;
using content::Quoted;
namespace fs = std::filesystem;

// "<key>": value problems of project.json, in the form "\"layers\": ...".
std::string ReadLayers(const Json& value, ProjectSettings& out) {
    if (!value.is_object()) {
        return "\"layers\": expected {\"name\": number, ...}, got " + content::Show(value);
    }
    // Maps numbers back to names, so that a second name for the same number is caught and the
    // message can give both.
    std::map<int, std::string> byNumber;
    for (const auto& [name, number] : value.items()) {
        if (name.empty()) {
            return "\"layers\": a layer name must not be empty";
        }
        int layer = -1;
        // The order of the tests counts: the type is checked before ReadInt runs, and the range is
        // checked only once `layer` has been read. A value such as 3.0 is refused, being no JSON
        // integer, and so is 32.
        if (!number.is_number_integer() || !content::ReadInt(number, layer).empty() || layer < 0 ||
            layer > 31) {
            return "\"layers\": " + Quoted(name) + ": expected a layer number 0..31, got " +
                   content::Show(number);
        }
        if (auto [it, fresh] = byNumber.emplace(layer, name); !fresh) {
            return "\"layers\": " + Quoted(it->second) + " and " + Quoted(name) +
                   " both have number " + std::to_string(layer);
        }
        out.layers[name] = layer;
    }
    return {};
}

// The order of the list is kept, because a scene's place in it is its build index.
std::string ReadBuildScenes(const Json& value, ProjectSettings& out) {
    if (!value.is_array()) {
        return "\"buildScenes\": expected a list of scene names, got " + content::Show(value);
    }
    for (const Json& scene : value) {
        if (!scene.is_string() || scene.get_ref<const std::string&>().empty()) {
            return "\"buildScenes\": expected a scene name, got " + content::Show(scene);
        }
        const std::string name = scene.get<std::string>();
        // A repeated name would have two indices, and BuildIndexOf could only ever return the
        // first.
        if (std::find(out.buildScenes.begin(), out.buildScenes.end(), name) !=
            out.buildScenes.end()) {
            return "\"buildScenes\": " + Quoted(name) + " is listed twice";
        }
        out.buildScenes.push_back(name);
    }
    return {};
}

// Needs out.layers filled beforehand, as the layer pairs are looked up in it. Both keys are
// optional, and a missing one leaves the setting in `out` as it was.
std::string ReadPhysics(const Json& value, ProjectSettings& out) {
    if (!value.is_object()) {
        return "\"physics\": expected an object, got " + content::Show(value);
    }
    if (std::string key = content::UnknownKey(value, {"gravity", "ignoreLayerPairs"});
        !key.empty()) {
        return "\"physics\": unknown key " + Quoted(key);
    }
    if (auto it = value.find("gravity"); it != value.end()) {
        std::string problem;
        // A plain number is the vertical part alone: -10 becomes {0, -10}. Anything else is read
        // as a vector.
        if (it->is_number()) {
            float y = 0.0f;
            problem = content::ReadFloat(*it, y);
            out.gravity = {0.0f, y};
        } else {
            problem = content::ReadVec2(*it, out.gravity);
        }
        // Gravity may already have been written when a problem shows up here; that does no harm,
        // since Load then discards the whole Content.
        if (!problem.empty()) {
            return "\"physics\": \"gravity\": " + problem;
        }
    }
    if (auto it = value.find("ignoreLayerPairs"); it != value.end()) {
        if (!it->is_array()) {
            return "\"physics\": \"ignoreLayerPairs\": expected a list of [layer, layer], got " +
                   content::Show(*it);
        }
        for (size_t i = 0; i < it->size(); ++i) {
            const Json& pair = (*it)[i];
            // Names the entry by its position, so a bad third pair is reported as
            // "ignoreLayerPairs[2]".
            const std::string where =
                "\"physics\": \"ignoreLayerPairs[" + std::to_string(i) + "]\": ";
            if (!pair.is_array() || pair.size() != 2) {
                return where + "expected [layer, layer], got " + content::Show(pair);
            }
            std::array<int, 2> layers{0, 0};
            for (size_t k = 0; k < 2; ++k) {
                if (std::string p = content::ReadLayer(pair[k], out.layers, layers[k]);
                    !p.empty()) {
                    return where + p;
                }
            }
            out.ignoreLayerPairs.push_back(layers);
        }
    }
    return {};
}

std::string ReadProject(const Json& root, ProjectSettings& out) {
    if (std::string problem = content::ReadFormat(root); !problem.empty()) {
        return problem;
    }
    // A misspelt key is an error instead of being ignored, so a typing slip can't silently leave a
    // setting at its default. A new key has to be added to this list as well as being read below.
    if (std::string key = content::UnknownKey(root, {"format", "layers", "buildScenes", "physics"});
        !key.empty()) {
        return "unknown key " + Quoted(key);
    }
    for (const char* required : {"layers", "buildScenes"}) {
        if (!root.contains(required)) {
            return std::string("missing ") + Quoted(required);
        }
    }
    // Layers come before physics, which looks up its pairs in them.
    if (std::string problem = ReadLayers(root["layers"], out); !problem.empty()) {
        return problem;
    }
    if (std::string problem = ReadBuildScenes(root["buildScenes"], out); !problem.empty()) {
        return problem;
    }
    if (root.contains("physics")) {
        return ReadPhysics(root["physics"], out);
    }
    return {};
}

// The *.json files of a folder and its subfolders (content groups templates by kind), sorted by
// path so checks run in a fixed order. A missing folder holds no files.
std::string ListJsonFiles(const fs::path& folder, std::vector<std::string>& out) {
    // The error_code overloads report file system trouble through ec instead of throwing, so it
    // reaches the caller as a message.
    std::error_code ec;
    if (!fs::exists(folder, ec)) {
        return {};
    }
    fs::recursive_directory_iterator it(folder, ec);
    // A failed step sets ec, which ends the loop and is reported below it; a folder that can't be
    // opened skips the loop and ends up there too.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().extension() == ".json" && it->is_regular_file(ec)) {
            out.push_back(it->path().string());
        }
    }
    if (ec) {
        return folder.string() + ": cannot list the folder: " + ec.message();
    }
    std::sort(out.begin(), out.end());
    return {};
}

// Reads a scene or template file's header: format, its name under nameKey, and the body under
// bodyKey (a list for scenes, an object for templates).
std::string ReadHeader(const std::string& path, const char* nameKey, const char* bodyKey,
                       bool bodyIsList, Json& root, std::string& name) {
    // Messages from here already carry the file's path, so Load passes them on unchanged, while
    // for ReadProject it adds the path itself.
    if (std::string problem = content::ReadJsonFile(path, root); !problem.empty()) {
        return path + ": " + problem;
    }
    if (std::string problem = content::ReadFormat(root); !problem.empty()) {
        return path + ": " + problem;
    }
    if (std::string key = content::UnknownKey(root, {"format", nameKey, bodyKey}); !key.empty()) {
        return path + ": unknown key " + Quoted(key);
    }
    auto it = root.find(nameKey);
    if (it == root.end()) {
        return path + ": missing " + Quoted(nameKey);
    }
    if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
        return path + ": " + Quoted(nameKey) + " must be a non-empty string, got " +
               content::Show(*it);
    }
    name = it->get<std::string>();
    auto body = root.find(bodyKey);
    if (body == root.end()) {
        return path + ": missing " + Quoted(bodyKey);
    }
    // The body's type is settled here, so Load can move it out of `root` without testing it again.
    if (bodyIsList ? !body->is_array() : !body->is_object()) {
        return path + ": " + Quoted(bodyKey) +
               (bodyIsList ? " must be a list of objects, got " : " must be an object, got ") +
               content::Show(*body);
    }
    return {};
}

}  // namespace

const std::string& TemplateRef::Name() const {
    // Static, because the function returns a reference, which must stay valid after the call when
    // there is no template.
    static const std::string kNone;
    return get != nullptr ? get->name : kNone;
}

Content::~Content() = default;

std::unique_ptr<Content> Content::Load(const std::string& dir, const ComponentRegistry& registry,
                                       std::string* error) {
    // Lets each failure be a single return: it fills `error` if the caller gave one and yields
    // null. The half-loaded Content is freed as Load returns.
    auto fail = [&](const std::string& message) -> std::unique_ptr<Content> {
        if (error != nullptr) {
            *error = message;
        }
        return nullptr;
    };
    std::unique_ptr<Content> c(new Content());
    // Only the address is kept, so the registry must outlive the Content.
    c->registry_ = &registry;

    const std::string projectFile = (fs::path(dir) / "project.json").string();
    Json project;
    if (std::string problem = content::ReadJsonFile(projectFile, project); !problem.empty()) {
        return fail(projectFile + ": " + problem);
    }
    if (std::string problem = ReadProject(project, c->project_); !problem.empty()) {
        return fail(projectFile + ": " + problem);
    }

    std::vector<std::string> sceneFiles;
    std::vector<std::string> templateFiles;
    if (std::string problem = ListJsonFiles(fs::path(dir) / "scenes", sceneFiles);
        !problem.empty()) {
        return fail(problem);
    }
    if (std::string problem = ListJsonFiles(fs::path(dir) / "templates", templateFiles);
        !problem.empty()) {
        return fail(problem);
    }
    // Every name first, so references between files (templates naming each other) resolve.
    for (const std::string& path : templateFiles) {
        Json root;
        std::string name;
        if (std::string problem = ReadHeader(path, "template", "object", false, root, name);
            !problem.empty()) {
            return fail(problem);
        }
        // Names must be unique across all subfolders, since the name alone is the key. Without
        // this test the later file would replace the earlier one unnoticed.
        if (auto it = c->templates_.find(name); it != c->templates_.end()) {
            return fail(path + ": template " + Quoted(name) + " is also defined in " +
                        it->second.file);
        }
        // Only the body is kept, moved rather than copied; the rest of the parsed file goes away
        // at the end of the pass. The path stays with it for later error messages.
        c->templates_[name] = Template{name, path, std::move(root["object"])};
    }
    for (const std::string& path : sceneFiles) {
        Json root;
        std::string name;
        if (std::string problem = ReadHeader(path, "scene", "objects", true, root, name);
            !problem.empty()) {
            return fail(problem);
        }
        if (auto it = c->scenes_.find(name); it != c->scenes_.end()) {
            return fail(path + ": scene " + Quoted(name) + " is also defined in " +
                        it->second.file);
        }
        c->scenes_[name] = SceneFile{name, path, std::move(root["objects"])};
    }
    // Can run only after all scene headers are read, because a build scene is matched by the name
    // inside a file, not by the file's own name.
    for (const std::string& scene : c->project_.buildScenes) {
        if (!c->scenes_.contains(scene)) {
            return fail(projectFile + ": \"buildScenes\": scene " + Quoted(scene) +
                        " has no file in scenes/");
        }
    }

    // Scenes first: their object names are what templates may reach outside themselves.
    content::NameSet sceneNames;
    std::string problem;
    // This pass collects object names into sceneNames and the template pass below reads them, so
    // the two loops can't be swapped or merged.
    for (const auto& [name, scene] : c->scenes_) {
        content::TreeFile tree;
        tree.file = scene.file;
        tree.objects = &scene.definition;
        if (!content::CheckTree(*c, tree, {}, &sceneNames, &problem)) {
            return fail(problem);
        }
    }
    for (const auto& [name, tmpl] : c->templates_) {
        content::TreeFile tree;
        tree.file = tmpl.file;
        tree.root = &tmpl.definition;
        tree.isTemplate = true;
        tree.rootName = tmpl.name;
        if (!content::CheckTree(*c, tree, sceneNames, nullptr, &problem)) {
            return fail(problem);
        }
    }
    return c;
}

const Template* Content::FindTemplate(std::string_view name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : &it->second;
}

bool Content::HasScene(std::string_view name) const {
    return scenes_.contains(name);
}

std::vector<std::string> Content::SceneNames() const {
    std::vector<std::string> out;
    for (const auto& [name, scene] : scenes_) {
        out.push_back(name);
    }
    return out;
}

// The reverse of SceneNameAt: with build scenes "Menu" and "Game", "Game" gives 1 and index 1
// gives "Game". A scene that has a file but isn't in the build list gives -1.
int Content::BuildIndexOf(std::string_view sceneName) const {
    for (size_t i = 0; i < project_.buildScenes.size(); ++i) {
        if (project_.buildScenes[i] == sceneName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string Content::SceneNameAt(int buildIndex) const {
    // The sign is tested before the cast to size_t, where -1 would turn into a huge index. Any
    // index out of range, such as the -1 from BuildIndexOf, gives an empty name.
    if (buildIndex < 0 || buildIndex >= static_cast<int>(project_.buildScenes.size())) {
        return {};
    }
    return project_.buildScenes[static_cast<size_t>(buildIndex)];
}

bool Content::BuildScene(Engine& engine, std::string_view name,
                         std::vector<std::unique_ptr<GameObject>>& out, std::string* error) const {
    // Emptied before the lookup, so an unknown scene name leaves no objects of an earlier build in
    // `out`.
    out.clear();
    auto it = scenes_.find(name);
    if (it == scenes_.end()) {
        if (error != nullptr) {
            *error = "no scene named " + Quoted(name) + " in the content";
        }
        return false;
    }
    content::TreeFile tree;
    tree.file = it->second.file;
    // Borrowed from the stored scene, not copied, which is enough because the tree is used only
    // during this call.
    tree.objects = &it->second.definition;
    return content::BuildTree(*this, tree, engine, out, error);
}

bool Content::BuildTemplate(Engine& engine, const Template& tmpl,
                            std::vector<std::unique_ptr<GameObject>>& out,
                            std::string* error) const {
    // Described with the same fields as in Load's check, so that what gets built is what was
    // checked; a change to one belongs in the other too.
    content::TreeFile tree;
    tree.file = tmpl.file;
    tree.root = &tmpl.definition;
    tree.isTemplate = true;
    tree.rootName = tmpl.name;
    return content::BuildTree(*this, tree, engine, out, error);
}

}  // namespace engine
