/*
 * Replays a recorded run frame by frame and shows it on a display, with play, pause, speeds and
 * seeking. Open checks the record and starts the first replay; after that Play, Pause, SetSpeed
 * and SeekFrame just set state, and Tick does the work by calling PlayOne, then Draw.
 * WatchPlatform feeds the record's input to the engine and hands the display's renderer to the
 * viewer, so playing a frame and drawing it are separate steps. One table of summed frame times,
 * start_, converts between seconds and frames for playing, seeking and the position. A backward
 * seek ends the session and starts another, so pointers into the old engine must not be kept
 * across a Tick.
 */
#include "game/replay/RunViewer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/runner/Runner.h"
#include "engine/runner/StateDump.h"
#include "game/SceneContract.h"
#include "game/drop/Score.h"
#include "game/replay/ReplayPlatform.h"
#include "game/replay/ReplaySession.h"
#include "game/replay/RunBook.h"
#include "game/replay/Verifier.h"

namespace grubtide {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The replay's platform in a viewer: the record's input and frame times, as in the verifier, and
// the display started with the replay's engine. Frames do not draw themselves: the display's
// renderer is taken out of the engine (into *renderer), and the viewer draws the frames it
// shows.
class WatchPlatform final : public engine::Platform {
public:
    WatchPlatform(std::shared_ptr<RunBook> book, engine::Platform* display,
                  engine::RenderBackend** renderer)
        : replay_(std::move(book)), display_(display), renderer_(renderer) {}
    // engine_ is set only once the display has started, so a display that was absent or failed to
    // start is not detached.
    ~WatchPlatform() override {
        if (display_ != nullptr && engine_ != nullptr) {
            display_->Detach(*engine_);
        }
    }
    WatchPlatform(const WatchPlatform&) = delete;
    WatchPlatform& operator=(const WatchPlatform&) = delete;

    bool Start(engine::Engine& engine, std::string* error) override {
        if (!replay_.Start(engine, error)) {
            return false;
        }
        if (display_ != nullptr) {
            if (!display_->Start(engine, error)) {
                return false;
            }
            // Remembered for the destructor's Detach. The renderer must be read before the
            // engine's is set to null, or the viewer would have nothing to draw with.
            engine_ = &engine;
            *renderer_ = engine.GetRenderBackend();
            engine.SetRenderBackend(nullptr);
        }
        return true;
    }
    bool PollEvents(engine::Engine& engine) override { return replay_.PollEvents(engine); }
    double FrameTime(engine::Engine& engine) override { return replay_.FrameTime(engine); }
    // Empty because playing a frame shows nothing: Draw calls the display's own EndFrame after it
    // has rendered.
    void EndFrame(engine::Engine& /*engine*/) override {}
    bool Screenshot(engine::Engine& engine, const std::string& path, std::string* error) override {
        return display_ != nullptr ? display_->Screenshot(engine, path, error)
                                   : replay_.Screenshot(engine, path, error);
    }

private:
    ReplayPlatform replay_;
    engine::Platform* display_;
    engine::RenderBackend** renderer_;
    engine::Engine* engine_ = nullptr;
};

// Watching seconds before each frame: a frame takes what it took in the recorded run, except
// while the player was away or an ad held the game, when nothing could happen.
std::vector<double> WatchingTimes(const RunRecord& record) {
    // One entry more than there are frames: start[n] is the time at which frame n has been played,
    // and start[0] is 0. Three frames of 0.02, 0.01 and 0.03 seconds with the second held give 0,
    // 0.02, 0.02, 0.05.
    std::vector<double> start(static_cast<std::size_t>(record.frames) + 1, 0.0);
    std::size_t next = 0;
    bool away = false;
    for (std::int64_t frame = 1; frame <= record.frames; ++frame) {
        bool held = false;
        while (next < record.events.size() && record.events[next].frame <= frame) {
            const RunEvent& e = record.events[next++];
            // An event numbered below the current frame, such as one at frame 0, is stepped over
            // without effect, so it cannot block the events behind it.
            if (e.frame != frame) {
                continue;
            }
            if (e.op == RunEvent::Op::Away) {
                // Away lasts until a later event turns it off, while held covers its own frame
                // alone.
                away = e.value != 0.0f;
            } else if (e.op == RunEvent::Op::Held) {
                held = true;
            }
        }
        const double cost = away || held ? 0.0 : record.FrameTime(frame);
        start[static_cast<std::size_t>(frame)] = start[static_cast<std::size_t>(frame) - 1] + cost;
    }
    return start;
}

}  // namespace

// record_ is declared before start_, so the times are computed from the member, after the
// parameter has been moved from.
RunViewer::RunViewer(RunRecord record, ViewerOptions options)
    : record_(std::move(record)), options_(std::move(options)), start_(WatchingTimes(record_)) {}

RunViewer::~RunViewer() {
    EndReplay();
}

// The checks run before any engine is started, and each failure goes through `fail`, which writes
// *why unconditionally and *error only if given.
std::unique_ptr<RunViewer> RunViewer::Open(std::string_view recordText, ViewerOptions options,
                                           std::string* why, OpenError* error) {
    const auto fail = [&](OpenError kind, std::string message) {
        *why = std::move(message);
        if (error != nullptr) {
            *error = kind;
        }
        return nullptr;
    };
    std::string problem;
    std::optional<RunRecord> record = RunRecord::Parse(recordText, &problem);
    if (!record) {
        return fail(OpenError::kBadRecord, "the record is not valid: " + problem);
    }
    if (record->version != options.version) {
        return fail(OpenError::kOtherVersion, "the run was recorded by version " + record->version +
                                                  "; this is version " + options.version);
    }
    if (record->continues > 0) {
        return fail(OpenError::kBadRecord, kContinuedRun);
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<RunViewer> viewer(new RunViewer(std::move(*record), std::move(options)));
    if (!viewer->StartReplay(&problem)) {
        return fail(OpenError::kCannotStart, std::move(problem));
    }
    if (error != nullptr) {
        *error = OpenError::kNone;
    }
    return viewer;
}

// Ends the replay under way before starting the next, so the display is let go by one engine
// before another takes it. On failure session_ stays null, which the other methods check for.
bool RunViewer::StartReplay(std::string* why) {
    EndReplay();
    book_ = RunBook::ForReplay(record_);
    // Each replay starts from a device that has kept nothing, as the verifier's does: what one
    // replay stored (a high score, the hints it has shown) would change the next.
    const std::filesystem::path scratch = std::filesystem::path(options_.prefDir) / "replay";
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    ReplayOptions replay;
    replay.contentDir = options_.contentDir;
    replay.contentDirs = options_.contentDirs;
    replay.prefDir = scratch.string();
    // The platform gets the address of renderer_ and fills it in when its engine starts; the
    // viewer cannot be copied, so that address holds.
    replay.platform = [display = options_.display,
                       renderer = &renderer_](std::shared_ptr<RunBook> book) {
        return std::unique_ptr<engine::Platform>(
            std::make_unique<WatchPlatform>(std::move(book), display, renderer));
    };
    engine::RunResult failure;
    // Qualified because the member function of the same name hides the free one.
    session_ = grubtide::StartReplay(replay, book_, &failure);
    played_ = 0;
    if (session_ == nullptr) {
        *why = "the run could not be replayed: " + failure.message;
        return false;
    }
    return true;
}

// Safe to repeat: without a session it just clears renderer_, which must not outlive the replay it
// was taken from.
void RunViewer::EndReplay() {
    if (session_ != nullptr) {
        (void)session_->Finish();
        session_.reset();
    }
    renderer_ = nullptr;
}

// Needs a running session; the callers here test session_ first, since it is null after a failed
// start.
engine::Engine& RunViewer::GetEngine() const {
    return session_->GetEngine();
}

void RunViewer::Play() {
    if (!parted_.empty()) {
        return;
    }
    if (Ended()) {
        // This only sets the seek; the next Tick starts the new replay, and playing goes on once
        // the seek is done.
        SeekFrame(0);
    }
    playing_ = true;
    owed_ = 0.0;
}

void RunViewer::Pause() {
    playing_ = false;
}

void RunViewer::SetSpeed(int speed) {
    if (speed == 1 || speed == 2 || speed == 4) {
        speed_ = speed;
    }
}

void RunViewer::SeekFrame(std::int64_t frame) {
    // After a replay that parted at frame 300 of 1000, a seek to 800 becomes one to 300.
    frame = std::clamp<std::int64_t>(frame, 0, parted_.empty() ? record_.frames : partedAt_);
    // A seek back starts again from the start; one forward, or to where a seek under way has
    // got, plays on from here.
    restart_ = frame < played_ || session_ == nullptr;
    // A new seek replaces one still under way, and restart_ is worked out afresh with it.
    seekTarget_ = frame;
    owed_ = 0.0;
}

void RunViewer::SeekTime(double seconds) {
    SeekFrame(FrameAt(seconds));
}

// With start_ at 0, 0.02, 0.02, 0.05, a time of 0.02 gives frame 1 and 0.03 gives frame 3. A time
// past the end gives index 4, which the minimum brings back to 3.
std::int64_t RunViewer::FrameAt(double seconds) const {
    // The first frame that ends at or after `seconds`: a frame is shown once it has played.
    const auto at = std::lower_bound(start_.begin(), start_.end(), seconds);
    return std::min<std::int64_t>(at - start_.begin(), record_.frames);
}

double RunViewer::Position() const {
    const std::int64_t frame = seekTarget_.value_or(played_);
    return start_[static_cast<std::size_t>(frame)];
}

// True means a frame was played, even if the replay parted on it, so callers must look at parted_
// as well.
bool RunViewer::PlayOne() {
    if (session_ == nullptr || !session_->Frame()) {
        // A reason already noted is kept, as it tells where the replay first went another way.
        if (parted_.empty()) {
            parted_ = "the replay stopped before frame " + std::to_string(record_.frames);
            partedAt_ = played_;
        }
        return false;
    }
    ++played_;
    parted_ = Parting(record_, *book_, played_, /*over=*/false);
    if (!parted_.empty()) {
        partedAt_ = played_;
        playing_ = false;
    }
    // played_ is at least 1 here, so a pauseAt_ of 0 never matches. The stop works once and is
    // then cleared.
    if (played_ == pauseAt_) {
        playing_ = false;
        pauseAt_ = 0;
    }
    return true;
}

// A seek goes before playing, and time that passes during one is not added to owed_. The budget is
// tested before each frame, so a Tick can overrun it by the frame in progress or by a replay's
// start.
bool RunViewer::Tick(double realSeconds, double budgetSeconds) {
    const Clock::time_point began = Clock::now();
    if (options_.display != nullptr && session_ != nullptr &&
        !options_.display->PollEvents(GetEngine())) {
        return false;
    }
    bool changed = false;
    if (seekTarget_) {
        if (restart_) {
            // Cleared at once, so a seek that takes several Ticks starts the replay over just
            // once.
            restart_ = false;
            parted_.clear();
            std::string why;
            if (!StartReplay(&why)) {
                parted_ = why;
                partedAt_ = 0;
                seekTarget_.reset();
                redraw_ = true;
                return true;
            }
            changed = true;
        }
        while (played_ < *seekTarget_ && parted_.empty() && SecondsSince(began) < budgetSeconds) {
            if (!PlayOne()) {
                break;
            }
            changed = true;
        }
        if (played_ >= *seekTarget_ || !parted_.empty()) {
            // Also reached by a seek to the current frame, which then counts as a change and is
            // drawn.
            seekTarget_.reset();
            changed = true;
        }
    } else if (playing_) {
        // The cap grows with the speed: after a stall of one second, 0.25 seconds of frames are
        // owed at 1x and 1 second at 4x.
        owed_ = std::min(owed_ + realSeconds * speed_, kMaxLag * speed_);
        while (playing_ && played_ < record_.frames) {
            const auto next = static_cast<std::size_t>(played_ + 1);
            const double cost = start_[next] - start_[next - 1];
            // What is left carries over: with 0.025 seconds owed and frames of 0.01, two are
            // played and 0.005 stays for the next Tick. Frames that cost nothing pass within the
            // same Tick, as far as the budget allows.
            if (cost > owed_ || SecondsSince(began) >= budgetSeconds) {
                break;
            }
            if (!PlayOne()) {
                break;
            }
            owed_ -= cost;
            changed = true;
        }
        if (played_ >= record_.frames) {
            playing_ = false;
        }
    }
    // Only the frame a seek lands on is drawn; frames on the way are not.
    if ((changed || redraw_) && !seekTarget_) {
        Draw();
    }
    return true;
}

// renderer_ is set only when there is a display, so options_.display needs no test of its own.
void RunViewer::Draw() {
    redraw_ = false;
    if (renderer_ == nullptr || session_ == nullptr) {
        return;
    }
    engine::Engine& engine = GetEngine();
    renderer_->Render(engine);
    options_.display->EndFrame(engine);
    ++draws_;
}

// Read from the Score component in the replayed scene; 0 when the session, the object or the
// component is missing.
std::int64_t RunViewer::Score() const {
    if (session_ == nullptr) {
        return 0;
    }
    const engine::GameObject* heading = GetEngine().Find(Objects::kScoreHeading);
    const auto* score = heading != nullptr ? heading->GetComponent<grubtide::Score>() : nullptr;
    return score != nullptr ? score->score : 0;
}

std::string RunViewer::StateDump() const {
    return session_ != nullptr ? engine::StateDumpText(GetEngine()) : std::string();
}

}  // namespace grubtide
