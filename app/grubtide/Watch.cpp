#include "Watch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "GameCommandLine.h"
#ifdef __EMSCRIPTEN__
#include "WatchPage.h"
#endif
#include "base/TempDir.h"
#include "base/cli/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/runner/StateDump.h"
#include "engine/sdl/SdlPlatform.h"
#include "game/replay/RunViewer.h"
#include "services/HttpTransport.h"

namespace grubtide {

namespace {

constexpr const char* kProgram = "grubtide";

engine::RunResult Failed(const std::string& message) {
    return {engine::kExitFailed, std::string(kProgram) + ": " + message};
}

std::string FirstExisting(const std::string& given, const std::vector<std::string>& dirs) {
    if (!given.empty()) {
        return given;
    }
    for (const std::string& dir : dirs) {
        std::error_code ec;
        if (std::filesystem::is_directory(dir, ec)) {
            return dir;
        }
    }
    return {};
}

// The record's source: a watch page's address (fetched from its server) or a file.
std::optional<WatchedRun> LoadRun(const std::string& source, std::string* why) {
    std::string text;
    std::string server;
    std::string target;
#ifdef __EMSCRIPTEN__
    if (source == kPageRun) {
        text = TakePageRun();
    } else if (RecordAddress(source, &server, &target)) {
        *why = "the page fetches the run itself; give the program a file";
        return std::nullopt;
#else
    if (RecordAddress(source, &server, &target)) {
        services::HttpTransport transport(server);
        const services::TransportResponse answer = transport.Send({"GET", target, {}, {}});
        if (answer.status == 0) {
            *why = "the run could not be fetched from " + server + ": " + answer.networkError;
            return std::nullopt;
        }
        if (answer.status == 404) {
            *why = "no verified run at " + source + ": it does not exist or was not verified";
            return std::nullopt;
        }
        if (answer.status != 200) {
            *why = "the server answered " + std::to_string(answer.status) + " for " + source;
            return std::nullopt;
        }
        text = answer.body;
#endif
    } else if (source.starts_with("http://") || source.starts_with("https://")) {
        *why = "\"" + source + "\" is no run's watch page (http://host/watch/<run id>)";
        return std::nullopt;
    } else {
        std::ifstream in(source, std::ios::binary);
        if (!in) {
            *why = "cannot read the run \"" + source + "\"";
            return std::nullopt;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        text = bytes.str();
    }
    std::optional<WatchedRun> run = ParseWatchedRun(text, why);
    if (!run) {
        *why = "\"" + source + "\" holds no run: " + *why;
    }
    return run;
}

// How the replay ended, for the standard output; empty while it has not.
std::string Outcome(const RunViewer& viewer, const WatchedRun& run) {
    if (!viewer.Parted().empty()) {
        return "the replay parted from its record at frame " + std::to_string(viewer.Frame()) +
               " and stopped: " + viewer.Parted();
    }
    if (!viewer.Ended()) {
        return {};
    }
    if (run.boardScore && *run.boardScore != viewer.Score()) {
        return "the replay ended with " + std::to_string(viewer.Score()) +
               " points, and the board shows " + std::to_string(*run.boardScore);
    }
    return {};
}

// Plays to `stopAt` (the record's end when none), as fast as it goes.
engine::RunResult WatchHeadless(RunViewer& viewer, const WatchedRun& run,
                                const engine::RunnerOptions& options) {
    const std::int64_t stopAt = std::min(options.frames.value_or(viewer.Frames()), viewer.Frames());
    viewer.SeekFrame(stopAt);
    (void)viewer.Tick(0.0, RunViewer::kNoLimit);
    std::string error;
    if (!options.dumpPath.empty() &&
        !engine::WriteStateDump(viewer.GetEngine(), options.dumpPath, &error)) {
        return Failed(error);
    }
    if (const std::string outcome = Outcome(viewer, run); !outcome.empty()) {
        return Failed(outcome);
    }
    if (viewer.Ended()) {
        std::printf("%s: the replay reached its end panel with %lld points\n", kProgram,
                    static_cast<long long>(viewer.Score()));
    } else {
        std::printf("%s: the replay is at frame %lld with %lld points\n", kProgram,
                    static_cast<long long>(viewer.Frame()), static_cast<long long>(viewer.Score()));
    }
    return {};
}

#ifndef __EMSCRIPTEN__
constexpr double kSeekStepSeconds = 5.0;
constexpr double kTickBudgetSeconds = 0.05;

// What a person reads about the run: whose, which board, how many points.
std::string Describe(const WatchedRun& run) {
    std::string text = run.displayName.empty() ? "a run" : run.displayName + "'s run";
    if (!run.title.empty()) {
        text += " on " + run.title;
    }
    return text + ", " + std::to_string(run.boardScore.value_or(run.recordScore)) + " points";
}

// The window's loop: ticks at the display's pace (its present waits for the refresh), and
// sleeps out the rest of a sixtieth of a second when nothing was drawn.
engine::RunResult WatchInWindow(RunViewer& viewer, const WatchedRun& run,
                                const std::vector<engine::Key>& keys,
                                std::optional<std::int64_t> stopAt) {
    using Clock = std::chrono::steady_clock;
    viewer.Play();
    std::printf("%s: watching %s; Space pauses, 1 2 3 play at 1x 2x 4x, Left and Right seek\n",
                kProgram, Describe(run).c_str());
    std::fflush(stdout);
    Clock::time_point last = Clock::now();
    std::string told;
    std::size_t handled = 0;
    for (;;) {
        const Clock::time_point now = Clock::now();
        const double dt = std::min(std::chrono::duration<double>(now - last).count(), 0.25);
        last = now;
        if (!viewer.Tick(dt, kTickBudgetSeconds)) {
            break;  // the window closed
        }
        if (stopAt && viewer.Frame() >= *stopAt) {
            break;
        }
        for (; handled < keys.size(); ++handled) {
            switch (keys[handled]) {
                case engine::Key::Space:
                case engine::Key::P:
                    viewer.Playing() ? viewer.Pause() : viewer.Play();
                    break;
                case engine::Key::Num1:
                case engine::Key::Num2:
                case engine::Key::Num3:
                    viewer.SetSpeed(keys[handled] == engine::Key::Num1   ? 1
                                    : keys[handled] == engine::Key::Num2 ? 2
                                                                         : 4);
                    break;
                case engine::Key::Left:
                case engine::Key::Right:
                    viewer.SeekTime(viewer.Position() + (keys[handled] == engine::Key::Left
                                                             ? -kSeekStepSeconds
                                                             : kSeekStepSeconds));
                    break;
                case engine::Key::Escape:
                    return {};
                default:
                    break;
            }
        }
        std::string outcome = Outcome(viewer, run);
        if (outcome.empty() && viewer.Ended()) {
            outcome = "the replay reached its end panel with " + std::to_string(viewer.Score()) +
                      " points, the score its board shows";
        }
        if (!outcome.empty() && outcome != told) {
            told = outcome;
            std::printf("%s: %s\n", kProgram, outcome.c_str());
            std::fflush(stdout);
        }
        std::this_thread::sleep_until(now + std::chrono::microseconds(16'667));
    }
    return {};
}
#endif

}  // namespace

std::optional<WatchedRun> ParseWatchedRun(const std::string& text, std::string* why) {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        *why = "it is not a JSON object";
        return std::nullopt;
    }
    WatchedRun run;
    const auto it = j.find("record");
    if (it != j.end() && !it->is_object()) {
        *why = "its \"record\" is not an object";
        return std::nullopt;
    }
    const nlohmann::json& record = it != j.end() ? *it : j;
    if (const auto score = record.find("score");
        score != record.end() && score->is_number_integer()) {
        run.recordScore = score->get<std::int64_t>();
    }
    if (it == j.end()) {
        run.record = text;  // a bare record; the viewer checks it
        return run;
    }
    run.record = it->dump();
    const auto text_of = [&](const char* key) {
        const auto v = j.find(key);
        return v != j.end() && v->is_string() ? v->get<std::string>() : std::string();
    };
    run.runId = text_of("runId");
    run.displayName = text_of("displayName");
    run.title = text_of("title");
    if (const auto score = j.find("score"); score != j.end() && score->is_number_integer()) {
        run.boardScore = score->get<std::int64_t>();
    }
    return run;
}

bool RecordAddress(const std::string& link, std::string* server, std::string* target) {
    const std::size_t scheme = link.starts_with("http://")    ? 7
                               : link.starts_with("https://") ? 8
                                                              : 0;
    if (scheme == 0) {
        return false;
    }
    const std::string address = link.substr(0, link.find_first_of("?#"));
    const std::size_t pathStart = address.find('/', scheme);
    if (pathStart == std::string::npos || pathStart == scheme) {
        return false;
    }
    const std::size_t watch = address.rfind("/watch/");
    if (watch == std::string::npos || watch < pathStart) {
        return false;
    }
    const std::string id = address.substr(watch + 7);
    if (id.empty() || id.find('/') != std::string::npos ||
        !std::all_of(id.begin(), id.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                   c == '-' || c == '_';
        })) {
        return false;
    }
    *server = address.substr(0, watch);
    *target = "/v1/runs/" + id + "/record";
    return true;
}

engine::RunResult RunWatch(const GameOptions& options, const engine::RunnerSetup& setup) {
    // The replayed game's own log lines tell nothing a watcher wants, and a seek plays the
    // game's whole length: they are not written.
    engine::Log::SetStderr(false);
    std::string why;
    std::optional<WatchedRun> run = LoadRun(options.watch, &why);
    if (!run) {
        return Failed(why);
    }
    // What a replay stores goes into a folder of its own, never the player's.
    auto scratch = std::make_shared<base::TempDir>("watch");
    ViewerOptions viewing;
    viewing.version = cli::BuildVersion();
    viewing.contentDir = options.run.contentDir;
    viewing.contentDirs = setup.contentDirs;
    viewing.prefDir = scratch->Path().string();
    const std::string assets = FirstExisting(options.run.assetsDir, setup.assetsDirs);
    if (options.run.headless) {
        std::unique_ptr<RunViewer> viewer = RunViewer::Open(run->record, viewing, &why);
        if (viewer == nullptr) {
            return Failed("the run cannot be watched: " + why);
        }
        return WatchHeadless(*viewer, *run, options.run);
    }
#ifdef __EMSCRIPTEN__
    return WatchInPage(*run, std::move(viewing), assets, std::move(scratch));
#else
    auto keys = std::make_shared<std::vector<engine::Key> >();
    engine::WindowOptions window;
    window.title = "Grubtide replay: " + Describe(*run);
    window.assetsDir = assets;
    window.gameInput = false;
    window.pace = false;
    window.sound = false;
    window.onKey = [keys](engine::Key key) { keys->push_back(key); };
    const std::unique_ptr<engine::Platform> display = engine::CreateSdlPlatform(window);
    viewing.display = display.get();
    std::unique_ptr<RunViewer> viewer = RunViewer::Open(run->record, viewing, &why);
    if (viewer == nullptr) {
        return Failed("the run cannot be watched: " + why);
    }
    if (options.run.frames) {
        viewer->PauseAt(*options.run.frames);
    }
    engine::RunResult result = WatchInWindow(*viewer, *run, *keys, options.run.frames);
    const std::string outcome = Outcome(*viewer, *run);
    std::string error;
    if (!options.run.screenshotPath.empty() &&
        !display->Screenshot(viewer->GetEngine(), options.run.screenshotPath, &error)) {
        result = Failed(error);
    }
    viewer.reset();  // before its display
    return outcome.empty() ? result : Failed(outcome);
#endif
}

}  // namespace grubtide
