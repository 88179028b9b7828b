// The platform of a replay: no window, no sound; before each frame it hands the engine what the
// recorded run had before that frame (its events, clicks, hearts won and holds), and it gives
// each frame the time it took in the recorded run. Everything the replayed game does follows
// from the record (game/replay/RunRecord.h) and the content. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/platform/Platform.h"

namespace grubtide {

class RunBook;

class ReplayPlatform final : public engine::Platform {
public:
    // `book` replays the record (RunBook::ForReplay) and is the engine's service of the run.
    explicit ReplayPlatform(std::shared_ptr<RunBook> book);

    // Fails unless the recorded scene has loaded; gives the game manager the recorded hearts.
    bool Start(engine::Engine& engine, std::string* error) override;
    bool PollEvents(engine::Engine& engine) override;
    double FrameTime(engine::Engine& engine) override;
    void EndFrame(engine::Engine& /*engine*/) override {}
    bool Screenshot(engine::Engine& engine, const std::string& path, std::string* error) override;

private:
    void ClickRecorded(engine::Engine& engine, const std::string& name, int ordinal,
                       std::int64_t frame);

    std::shared_ptr<RunBook> book_;
    std::size_t next_ = 0;  // the next event of the record
    engine::Ref<engine::GameObject> holder_;
};

}  // namespace grubtide
