/*
 * Runs a replay on the page's animation frames instead of in a loop of its own. WatchInPage opens
 * the viewer, parks it with its display and folder in gPage and returns; from then on PageFrame
 * advances it once per callback, while the exported C functions read or steer the same viewer
 * between frames. Until gPage is set, those exports return null or do nothing.
 */
#include "WatchPage.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/web/BrowserPlatform.h"

// The page's side, in watch.js.
extern "C" {
char* grubtide_watch_page_run();
void grubtide_watch_page_ready();
void grubtide_watch_page_failed(const char* kind, const char* message);
}

namespace grubtide {

namespace {

// A seek works this long at a time, so the page draws its progress and stays responsive; play
// takes less, so a slow frame of the page is not made slower.
constexpr double kSeekBudgetSeconds = 0.1;
constexpr double kPlayBudgetSeconds = 0.04;
// A frame of the page after a long gap (a hidden tab) counts as this long at most.
constexpr double kLongestTick = 0.25;

struct Page {
    std::unique_ptr<engine::Platform> display;  // outlives the viewer
    std::unique_ptr<RunViewer> viewer;
    std::shared_ptr<base::TempDir> scratch;
    double lastMs = 0.0;
};
// Set only after the viewer has opened, and not freed here: the frame callback and the exports
// still use it once WatchInPage has returned.
Page* gPage = nullptr;

void PageFrame() {
    const double now = emscripten_get_now();
    // The first frame has no predecessor and advances by 0 seconds. Later, stamps of 1000 and 1016
    // ms give 0.016, and a 3 second gap is cut to 0.25 by the clamp below.
    const double dt = gPage->lastMs > 0.0 ? (now - gPage->lastMs) / 1000.0 : 0.0;
    gPage->lastMs = now;
    RunViewer& viewer = *gPage->viewer;
    (void)viewer.Tick(std::clamp(dt, 0.0, kLongestTick),
                      viewer.Seeking() ? kSeekBudgetSeconds : kPlayBudgetSeconds);
}

const char* KindName(RunViewer::OpenError error) {
    switch (error) {
        case RunViewer::OpenError::kOtherVersion:
            return "other-version";
        case RunViewer::OpenError::kCannotStart:
            return "cannot-start";
        default:
            return "bad-record";
    }
}

}  // namespace

std::string TakePageRun() {
    char* text = grubtide_watch_page_run();
    // The buffer is this function's to free, so the text is copied out first.
    std::string run(text);
    std::free(text);
    return run;
}

engine::RunResult WatchInPage(const WatchedRun& run, ViewerOptions viewing,
                              const std::string& assetsDir,
                              std::shared_ptr<base::TempDir> scratch) {
    auto page = std::make_unique<Page>();
    engine::WindowOptions window;
    window.title = "Grubtide replay";
    window.assetsDir = assetsDir;
    window.gameInput = false;
    // No durable folder: nothing of a replay is kept in the player's storage.
    page->display = engine::CreateBrowserPlatform(window, "");
    viewing.display = page->display.get();
    std::string why;
    RunViewer::OpenError error = RunViewer::OpenError::kNone;
    // Opened into the still local page, so a failure frees the display on return and leaves gPage
    // null.
    page->viewer = RunViewer::Open(run.record, std::move(viewing), &why, &error);
    if (page->viewer == nullptr) {
        grubtide_watch_page_failed(KindName(error), why.c_str());
        return {engine::kExitFailed, "grubtide: the run cannot be watched: " + why};
    }
    // Shares ownership of the replay's folder for as long as the page lives, since the caller's
    // locals end with this call.
    page->scratch = std::move(scratch);
    gPage = page.release();
    // A rate of 0 ties the callback to the browser's animation frames, and the last 0 makes this
    // call return normally. PageFrame reads gPage unchecked, so gPage must be set before this.
    emscripten_set_main_loop(PageFrame, 0, 0);
    grubtide_watch_page_ready();
    return {};
}

}  // namespace grubtide

extern "C" EMSCRIPTEN_KEEPALIVE const char* grubtide_watch_status() {
    // Static so that the returned pointer outlives the call; the next call overwrites the text, so
    // the page must copy it before asking again.
    static std::string text;
    if (grubtide::gPage == nullptr) {
        return nullptr;
    }
    const grubtide::RunViewer& v = *grubtide::gPage->viewer;
    nlohmann::ordered_json j;
    j["frame"] = v.Frame();
    j["frames"] = v.Frames();
    j["position"] = v.Position();
    j["duration"] = v.Duration();
    j["score"] = v.Score();
    j["playing"] = v.Playing();
    j["speed"] = v.Speed();
    j["seeking"] = v.Seeking();
    j["ended"] = v.Ended();
    j["parted"] = v.Parted();
    j["draws"] = v.Draws();
    text = j.dump();
    return text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE void grubtide_watch_command(const char* name, double value) {
    if (grubtide::gPage == nullptr) {
        return;
    }
    grubtide::RunViewer& v = *grubtide::gPage->viewer;
    // A name that matches none of the branches is ignored. Every command carries a double, which
    // play and pause leave unread and the whole-number commands truncate.
    const std::string_view command(name);
    if (command == "play") {
        v.Play();
    } else if (command == "pause") {
        v.Pause();
    } else if (command == "speed") {
        v.SetSpeed(static_cast<int>(value));
    } else if (command == "seek") {
        v.SeekTime(value);
    } else if (command == "seekFrame") {
        v.SeekFrame(static_cast<std::int64_t>(value));
    } else if (command == "pauseAt") {
        v.PauseAt(static_cast<std::int64_t>(value));
    }
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* grubtide_watch_state() {
    static std::string text;
    if (grubtide::gPage == nullptr) {
        return nullptr;
    }
    text = grubtide::gPage->viewer->StateDump();
    return text.c_str();
}
