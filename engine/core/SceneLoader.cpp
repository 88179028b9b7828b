/*
 * Loads scenes in two stages: Build fills a staged list from the engine's content, and only after
 * it succeeds does ReplaceScene hand that list to the engine. LoadNow does both at once, while
 * Request just stores a name and an operation in pending_, which a later ApplyPending consumes.
 * pending_ holds one request, so the newest one wins.
 */
#include "engine/core/SceneLoader.h"

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

AsyncOp SceneLoader::Request(std::string_view name) {
    const Content* content = engine_.GetContent();
    if (content == nullptr || !content->HasScene(name)) {
        Log::Error("Scene \"" + std::string(name) +
                   "\" couldn't be loaded: it is not in the content");
        return nullptr;
    }
    // The caller of the earlier request still shares its operation, so done is set here before the
    // slot is overwritten.
    if (pending_) {
        pending_->op->done = true;  // superseded: nobody waits forever
    }
    pending_ =
        std::make_unique<Pending>(Pending{std::string(name), std::make_shared<AsyncOperation>()});
    return pending_->op;
}

AsyncOp SceneLoader::Request(int buildIndex) {
    const Content* content = engine_.GetContent();
    // Missing content and an unlisted index both end as an empty name and take the same error
    // path.
    const std::string name = content != nullptr ? content->SceneNameAt(buildIndex) : "";
    if (name.empty()) {
        Log::Error("Scene with build index " + std::to_string(buildIndex) +
                   " couldn't be loaded: it is not in the build list");
        return nullptr;
    }
    return Request(name);
}

bool SceneLoader::Build(std::string_view name, std::vector<std::unique_ptr<GameObject>>& out,
                        std::string* error) {
    const Content* content = engine_.GetContent();
    if (content == nullptr) {
        if (error != nullptr) {
            *error = "no content loaded";
        }
        return false;
    }
    return content->BuildScene(engine_, name, out, error);
}

bool SceneLoader::LoadNow(std::string_view name, std::string* error) {
    std::vector<std::unique_ptr<GameObject>> staged;
    std::string why;
    if (!Build(name, staged, &why)) {
        if (error != nullptr) {
            *error = why;
        }
        Log::Error("Scene \"" + std::string(name) + "\" couldn't be loaded: " + why);
        return false;
    }
    engine_.ReplaceScene(name, std::move(staged));
    return true;
}

void SceneLoader::ApplyPending() {
    // An empty gate counts as open. While the gate returns false the request stays in pending_ and
    // is tried again on the next call.
    if (!pending_ || (gate_ && !gate_())) {
        return;
    }
    // Taken out of pending_ before the scene is replaced, so a Request made by a load hook fills
    // the empty slot and waits for the next ApplyPending.
    auto request = std::move(pending_);
    std::vector<std::unique_ptr<GameObject>> staged;
    std::string why;
    if (!Build(request->name, staged, &why)) {
        Log::Error("Scene \"" + request->name + "\" couldn't be loaded: " + why);
    } else {
        engine_.ReplaceScene(request->name, std::move(staged));
    }
    // Reached after a failed build too, so done means finished, not loaded; the failure shows only
    // in the log.
    request->op->progress = 1.0f;
    request->op->done = true;
}

}  // namespace engine
