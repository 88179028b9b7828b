// Watching a verified run: its record (game/replay/RunRecord.h) replayed with the game's own
// engine and content, on screen, with play and pause, three speeds and seeking.
//
// Time: each recorded frame is watched for the time it took in the recorded run, except frames
// when nothing could happen (the player was away, a full-screen ad stood over the game), which
// pass at once. Played at 1x, 2x or 4x, the frames due since the last Tick are played and only
// the last is drawn; a device that cannot keep up falls behind (at most kMaxLag seconds of
// frames are owed) rather than racing.
//
// Seeking plays frames without drawing them: on from where the replay is for a later frame, and
// from the start, in a new engine, for an earlier one (a game cannot be wound back). A seek is
// worked off in Ticks, a budget of processor time at a time, so a page stays responsive.
//
// The replay keeps to its record or stops: when it parts from it (ReplaySession's Parting: a
// click the record has on a button that is not there, another end panel, another score) the
// viewer stops at that frame and Parted() says why. A record is its build's: one of another
// version, or of the other game mode, is not opened (never a wrong replay). The replay ends at
// the record's end panel, the first of its game, whose score is the one its board ranks; what a
// continue played on after it is neither ranked nor recorded.
//
// The display is a window platform that only shows (engine/sdl/SdlPlatform.h's WindowOptions
// with gameInput off, or the browser's): the viewer starts it with each replay's engine and
// detaches it before that engine goes, and pumps its events in Tick. Without one the viewer
// draws nothing (tests, benchmarks). Main thread; one viewer at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/Platform.h"
#include "game/replay/RunRecord.h"

namespace engine {
class Engine;
class RenderBackend;
class RunSession;
}  // namespace engine

namespace grubtide {

class RunBook;

struct ViewerOptions {
    std::string version;                   // this build's version text
    std::string contentDir;                // empty: the first existing of contentDirs
    std::vector<std::string> contentDirs;  // tried in order
    std::string prefDir;  // a scratch folder: each replay writes what it stores into a fresh one
    engine::Platform* display = nullptr;  // borrowed; outlives the viewer
};

class RunViewer {
public:
    static constexpr double kMaxLag = 0.25;  // seconds of frames a slow device may owe
    static constexpr double kNoLimit = 1e9;  // a Tick budget: all the work there is

    enum class OpenError { kNone, kBadRecord, kOtherVersion, kCannotStart };

    // The viewer at the record's start (the scene loaded, no frame played), paused, at 1x.
    // Null with *why (and the kind of failure) when the record cannot be watched here.
    [[nodiscard]] static std::unique_ptr<RunViewer> Open(std::string_view recordText,
                                                         ViewerOptions options, std::string* why,
                                                         OpenError* error = nullptr);
    ~RunViewer();
    RunViewer(const RunViewer&) = delete;
    RunViewer& operator=(const RunViewer&) = delete;

    // Plays from where it is; at the end, from the start again. Nothing once parted.
    void Play();
    void Pause();
    [[nodiscard]] bool Playing() const { return playing_; }
    // 1, 2 or 4; anything else is ignored.
    void SetSpeed(int speed);
    [[nodiscard]] int Speed() const { return speed_; }
    // Moves to just after frame `frame` (0: the start), clamped to the record (and to where the
    // replay parted, past which nothing is known); done by the following Ticks.
    void SeekFrame(std::int64_t frame);
    // The same for a time into the replay, in seconds at 1x.
    void SeekTime(double seconds);
    [[nodiscard]] bool Seeking() const { return seekTarget_.has_value(); }
    // Stop playing once frame `frame` is played (a frame-exact place to compare, for tests and
    // tools); 0: no such stop.
    void PauseAt(std::int64_t frame) { pauseAt_ = frame; }

    // Does what is due `realSeconds` after the last Tick: a step of the seek under way, or the
    // frames playing brings, within `budgetSeconds` of processor time; then draws the last
    // frame if anything changed. False when the display was closed.
    [[nodiscard]] bool Tick(double realSeconds, double budgetSeconds);

    [[nodiscard]] std::int64_t Frame() const { return played_; }
    [[nodiscard]] std::int64_t Frames() const { return record_.frames; }
    // Seconds into the replay at 1x (of the seek's target while seeking), and all of it.
    [[nodiscard]] double Position() const;
    [[nodiscard]] double Duration() const { return start_.back(); }
    // The frame reached at `seconds` into the replay.
    [[nodiscard]] std::int64_t FrameAt(double seconds) const;
    // The replayed game's score now.
    [[nodiscard]] std::int64_t Score() const;
    // The record's end panel is reached, as recorded: the final score is the record's.
    [[nodiscard]] bool Ended() const { return played_ == record_.frames && parted_.empty(); }
    // Why the replay stopped keeping to its record (or could not be played on); empty while it
    // keeps to it.
    [[nodiscard]] const std::string& Parted() const { return parted_; }
    [[nodiscard]] const RunRecord& Record() const { return record_; }
    // Frames drawn so far.
    [[nodiscard]] std::int64_t Draws() const { return draws_; }

    // The replayed game's state dump (the --dump format) now.
    [[nodiscard]] std::string StateDump() const;
    [[nodiscard]] engine::Engine& GetEngine() const;

private:
    RunViewer(RunRecord record, ViewerOptions options);
    [[nodiscard]] bool StartReplay(std::string* why);
    void EndReplay();
    // Plays one frame; false when none could be played.
    bool PlayOne();
    void Draw();

    RunRecord record_;
    ViewerOptions options_;
    std::vector<double> start_;  // watching seconds before frame n + 1; start_.back() is all
    std::shared_ptr<RunBook> book_;
    std::unique_ptr<engine::RunSession> session_;
    engine::RenderBackend* renderer_ = nullptr;  // the display's, kept out of the frames
    std::int64_t played_ = 0;
    std::string parted_;
    std::int64_t partedAt_ = 0;
    bool playing_ = false;
    int speed_ = 1;
    double owed_ = 0.0;  // watching seconds of frames due and not yet played
    std::optional<std::int64_t> seekTarget_;
    bool restart_ = false;  // the seek goes back: it starts a new replay first
    std::int64_t pauseAt_ = 0;
    bool redraw_ = true;
    std::int64_t draws_ = 0;
};

}  // namespace grubtide
