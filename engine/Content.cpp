/*
 * Looks up templates and scenes by name, and converts between scene names and build indices. A
 * build index is a position in project_.buildScenes, so the order of that list is what gives a
 * scene its number.
 */
#include "engine/Content.h"

#include "engine/Fields.h"

namespace engine {

const std::string& TemplateRef::Name() const {
    // Static because a reference is returned: an unset ref needs an empty string that outlives the
    // call.
    static const std::string kNone;
    return get != nullptr ? get->name : kNone;
}

Content::~Content() = default;

std::unique_ptr<Content> Content::Load(const std::string& dir, const ComponentRegistry& registry,
                                       std::string* error) {
    (void)dir;
    (void)registry;
    if (error != nullptr) {
        *error = "content loading is not built yet";
    }
    return nullptr;
}

// The pointer leads into the map's own entry, so it holds only while that entry and this Content
// exist.
const Template* Content::FindTemplate(std::string_view name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : &it->second;
}

bool Content::HasScene(std::string_view name) const {
    return scenes_.contains(name);
}

int Content::BuildIndexOf(std::string_view sceneName) const {
    // A name listed twice gives its first position.
    for (size_t i = 0; i < project_.buildScenes.size(); ++i) {
        if (project_.buildScenes[i] == sceneName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string Content::SceneNameAt(int buildIndex) const {
    // Negatives go first, so the -1 of BuildIndexOf gives an empty name instead of becoming a huge
    // size_t.
    if (buildIndex < 0 || buildIndex >= static_cast<int>(project_.buildScenes.size())) {
        return {};
    }
    return project_.buildScenes[static_cast<size_t>(buildIndex)];
}

bool Content::BuildScene(Engine&, std::string_view, std::vector<std::unique_ptr<GameObject>>&,
                         std::string* error) const {
    if (error != nullptr) {
        *error = "content loading is not built yet";
    }
    return false;
}

bool Content::BuildTemplate(Engine&, const Template&, std::vector<std::unique_ptr<GameObject>>&,
                            std::string* error) const {
    if (error != nullptr) {
        *error = "content loading is not built yet";
    }
    return false;
}

}  // namespace engine
