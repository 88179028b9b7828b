// Verified runs, measured on a real game of about ten minutes (the bot's aimed play in
// "TestScene", without pauses, up to its first end panel):
//   - BM_ReplayTenMinuteGame: the replay alone (VerifyRun in this process, one core); the
//     figure is scaled to a game of exactly ten minutes.
//   - BM_VerifierProcessTenMinuteGame: the same as the server runs it: a sandboxed
//     grubtide-verify process that loads the content, replays and prints its verdict.
//   - BM_UploadToVerified/W: a grubtide-server with W verifiers; eight players upload the game
//     at once, a few rounds; p50 and p99 of the time from the upload to the "verified" status.
//   - BM_RecordRequestsWhilePoolSaturated: 16 clients reading and writing their records (8
//     requests a second each) against a server with the default two verifiers, first with the
//     pool idle, then while a queue of long games keeps both verifiers busy; p99 of each phase.
//   - BM_LongGameVerifierProcess/F/D: a game continued past its end panels for about F frames
//     (a drop every D frames, a continue at each end panel), checked by a verifier process
//     with the server's default limits: its processor seconds, the limit it was given and
//     whether it was accepted.
//   - BM_HonestFirstRunUnderFlood: a server with its defaults (two verifiers, the per-player and
//     per-address upload rates) flooded from 9 addresses x 4 players x 30 uploads of the
//     costliest record (432 000 frames of a continued game, claiming one point too many, so
//     each is replayed to its end); meanwhile a new player from a new address uploads the
//     ten-minute game every 3 s: p50 and p99 of upload to "verified", and how many of those
//     honest uploads were turned away or not verified within 120 s.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <ctime>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ServerProcess.h"
#include "base/TempDir.h"
#include "base/cli/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/runner/Runner.h"
#include "game/AppSetup.h"
#include "game/GameComponents.h"
#include "game/bot/BotPlayer.h"
#include "game/replay/RunBook.h"
#include "game/replay/RunRecord.h"
#include "game/replay/Verifier.h"
#include "server/VerifierPool.h"
#include "services/HttpTransport.h"

namespace {

using namespace grubtide;
using Json = nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

constexpr std::int64_t kTenMinutes = 10 * 60 * 60;   // frames
constexpr std::int64_t kLongestGame = 15 * 60 * 60;  // a game still going then is not used

double MsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

double Quantile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size() - 1)))];
}

// The record of the first end panel of the bot's aimed game from `seed`, if it ends in time.
std::optional<RunRecord> PlayAimedGame(std::uint64_t seed) {
    const base::TempDir pref("verify-bench-game");
    auto book = std::make_shared<RunBook>(cli::BuildVersion());
    auto bot = std::make_shared<BotPlayer>(
        seed, BotPlayer::Options{BotPlayer::Style::Aim, /*sideTrips=*/false});
    engine::RunnerOptions run;
    run.headless = true;
    run.scene = "TestScene";
    run.frames = kLongestGame;
    run.seed = seed;
    run.prefDir = pref.Path().string();
    engine::RunnerSetup setup;
    setup.app = GameIdentity();
    setup.registerComponents = RegisterGameComponents;
    setup.contentDirs = {GRUBTIDE_SOURCE_CONTENT_DIR};
    setup.onEngineCreated = [book](engine::Engine& e, const engine::RunnerOptions&) {
        e.SetService(book);
        book->Attach(e);
    };
    setup.afterFrame = [book, bot](engine::Engine& e) {
        book->AfterFrame(e);
        bot->AfterFrame(e);
    };
    setup.onEngineDestroying = [book](engine::Engine& e) { book->Detach(e); };
    engine::RunResult failure;
    std::unique_ptr<engine::RunSession> session =
        engine::RunSession::Start(std::move(run), setup, &failure);
    if (session == nullptr) {
        return std::nullopt;
    }
    while (!book->LastRecord().has_value() && session->Frame()) {
    }
    std::optional<RunRecord> record = book->LastRecord();
    (void)session->Finish();
    return record;
}

// A game that goes on past its end panels: a drop every `every` frames spread over the box,
// and a scripted click on the continue button in between (a click on a hidden button does
// nothing), played headless for `frames` frames; the record of its last end panel.
std::optional<RunRecord> PlayContinuedGame(std::int64_t frames, int every) {
    const base::TempDir dir("verify-bench-continued");
    {
        std::ofstream script(dir.Path() / "script.txt");
        const int xs[] = {300, 540, 780, 420, 660, 360, 720, 480, 600};
        int i = 0;
        for (std::int64_t f = 40; f + every < frames; f += every, ++i) {
            script << f << " down " << xs[i % 9] << " 300\n"
                   << f + every / 3 << " up\n"
                   << f + 2 * every / 3 << " click Lose Continue Button\n";
        }
    }
    auto book = std::make_shared<RunBook>(cli::BuildVersion());
    engine::RunnerOptions run;
    run.headless = true;
    run.scene = "TestScene";
    run.frames = frames;
    run.seed = 7;
    run.scriptPath = (dir.Path() / "script.txt").string();
    run.prefDir = (dir.Path() / "pref").string();
    engine::RunnerSetup setup;
    setup.app = GameIdentity();
    setup.registerComponents = RegisterGameComponents;
    setup.contentDirs = {GRUBTIDE_SOURCE_CONTENT_DIR};
    setup.onEngineCreated = [book](engine::Engine& e, const engine::RunnerOptions&) {
        e.SetService(book);
        book->Attach(e);
    };
    setup.afterFrame = [book](engine::Engine& e) { book->AfterFrame(e); };
    setup.onEngineDestroying = [book](engine::Engine& e) { book->Detach(e); };
    engine::RunResult failure;
    std::unique_ptr<engine::RunSession> session =
        engine::RunSession::Start(std::move(run), setup, &failure);
    if (session == nullptr) {
        return std::nullopt;
    }
    while (session->Frame()) {
    }
    std::optional<RunRecord> record = book->LastRecord();
    (void)session->Finish();
    return record;
}

struct LongGame {
    std::string text;  // the record
    RunRecord record;
    std::uint64_t seed = 0;
};

// The game closest to ten minutes among the first seeds (one within 9 to 12 minutes ends the
// search), played once per benchmark run.
const LongGame& TenMinuteGame() {
    static const LongGame game = [] {
        engine::Log::SetStderr(false);
        LongGame best;
        for (std::uint64_t seed = 1; seed <= 16; ++seed) {
            std::optional<RunRecord> record = PlayAimedGame(seed);
            if (!record) {
                continue;
            }
            if (best.seed == 0 || std::abs(record->frames - kTenMinutes) <
                                      std::abs(best.record.frames - kTenMinutes)) {
                best.record = *record;
                best.seed = seed;
            }
            if (record->frames >= kTenMinutes * 9 / 10 && record->frames <= kTenMinutes * 12 / 10) {
                break;
            }
        }
        best.text = best.record.ToJson();
        return best;
    }();
    return game;
}

// The game, or null when none could be played (the benchmark is then skipped).
const LongGame* GameOrSkip(benchmark::State& state) {
    const LongGame& game = TenMinuteGame();
    if (game.seed == 0) {
        state.SkipWithError("no bot game reached its end panel");
        return nullptr;
    }
    return &game;
}

// The continued game of about `frames` frames, played once per benchmark run.
const LongGame& ContinuedGame(std::int64_t frames, int every = 45) {
    static std::map<std::pair<std::int64_t, int>, LongGame> games;
    auto [at, added] = games.try_emplace({frames, every});
    if (added) {
        engine::Log::SetStderr(false);
        if (std::optional<RunRecord> record = PlayContinuedGame(frames, every)) {
            at->second.record = *record;
            at->second.text = record->ToJson();
            at->second.seed = 7;
        }
    }
    return at->second;
}

void SetGameCounters(benchmark::State& state, const LongGame& game) {
    state.counters["game_minutes"] = static_cast<double>(game.record.frames) / 3600.0;
    state.counters["score"] = static_cast<double>(game.record.score);
    state.counters["events"] = static_cast<double>(game.record.events.size());
    state.counters["record_kB"] = static_cast<double>(game.text.size()) / 1024.0;
}

// Processor seconds used so far by this thread, or by the waited-for children.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One check's wall and processor seconds, scaled to a ten-minute game. The rate per core
// counts processor time, so a machine busy with other work gives the same figure.
void SetRateCounters(benchmark::State& state, const LongGame& game, double wallEach,
                     double cpuEach) {
    const double scale = static_cast<double>(kTenMinutes) / static_cast<double>(game.record.frames);
    state.counters["wall_s_per_10min_game"] = wallEach * scale;
    state.counters["cpu_s_per_10min_game"] = cpuEach * scale;
    state.counters["10min_games_per_s_per_core"] = cpuEach > 0 ? 1.0 / (cpuEach * scale) : 0.0;
}

void BM_ReplayTenMinuteGame(benchmark::State& state) {
    const LongGame* found = GameOrSkip(state);
    if (found == nullptr) {
        return;
    }
    const LongGame& game = *found;
    const base::TempDir scratch("verify-bench-replay");
    VerifyOptions options;
    options.version = cli::BuildVersion();
    options.contentDirs = {GRUBTIDE_SOURCE_CONTENT_DIR};
    options.prefDir = scratch.Path().string();
    double seconds = 0.0;
    const double cpuBefore = ThreadCpuSeconds();
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        const Verdict verdict = VerifyRun(game.text, options);
        seconds += MsSince(start) / 1000.0;
        if (!verdict.accepted) {
            state.SkipWithError(("the replay refused the game: " + verdict.reason).c_str());
            return;
        }
    }
    const auto n = static_cast<double>(state.iterations());
    SetGameCounters(state, game);
    SetRateCounters(state, game, seconds / n, (ThreadCpuSeconds() - cpuBefore) / n);
}

void BM_VerifierProcessTenMinuteGame(benchmark::State& state) {
    const LongGame* found = GameOrSkip(state);
    if (found == nullptr) {
        return;
    }
    const LongGame& game = *found;
    const base::TempDir scratch("verify-bench-process");
    server::VerifierOptions options;
    options.program = GRUBTIDE_VERIFY_BINARY;
    options.extraArgs = {"--content", GRUBTIDE_SOURCE_CONTENT_DIR};
    options.cpuSeconds = 60;
    options.wallSeconds = 120;
    double seconds = 0.0;
    const double cpuBefore = ChildrenCpuSeconds();
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        const server::VerifierResult result =
            server::RunVerifier(options, game.text, game.record.frames, scratch.Path());
        seconds += MsSince(start) / 1000.0;
        if (result.kind != server::VerifierResult::Kind::kVerdict || !result.accepted) {
            state.SkipWithError(("the verifier did not accept the game: " + result.reason).c_str());
            return;
        }
    }
    const auto n = static_cast<double>(state.iterations());
    SetGameCounters(state, game);
    SetRateCounters(state, game, seconds / n, (ChildrenCpuSeconds() - cpuBefore) / n);
}

void BM_LongGameVerifierProcess(benchmark::State& state) {
    const LongGame& game = ContinuedGame(state.range(0), static_cast<int>(state.range(1)));
    if (game.seed == 0) {
        state.SkipWithError("the continued game reached no end panel");
        return;
    }
    const base::TempDir scratch("verify-bench-long");
    server::VerifierOptions options;  // the server's defaults
    options.program = GRUBTIDE_VERIFY_BINARY;
    options.extraArgs = {"--content", GRUBTIDE_SOURCE_CONTENT_DIR};
    double cpu = 0.0;
    int accepted = 0;
    std::string last;
    for (auto _ : state) {
        const double before = ChildrenCpuSeconds();
        const server::VerifierResult result =
            server::RunVerifier(options, game.text, game.record.frames, scratch.Path());
        cpu += ChildrenCpuSeconds() - before;
        accepted += result.kind == server::VerifierResult::Kind::kVerdict && result.accepted;
        last = result.accepted ? "accepted" : result.reason;
    }
    const auto n = static_cast<double>(state.iterations());
    SetGameCounters(state, game);
    state.counters["frames"] = static_cast<double>(game.record.frames);
    state.counters["continues"] = static_cast<double>(game.record.continues);
    state.counters["cpu_s"] = cpu / n;
    state.counters["cpu_ms_per_game_minute"] = 1000.0 * cpu / n / (game.record.frames / 3600.0);
    state.counters["accepted"] = accepted / n;
    state.counters["limit_s"] = server::CpuLimitSeconds(options, game.record.frames);
    state.SetLabel(last.substr(0, 100));
}

std::vector<std::string> ServerArgs(const base::TempDir& dir, int verifiers) {
    std::vector<std::string> args = testing::ServerProcess::kNoLimits;
    args.insert(args.end(),
                {"--verifier", GRUBTIDE_VERIFY_BINARY, "--verifiers", std::to_string(verifiers),
                 "--verify-content", GRUBTIDE_SOURCE_CONTENT_DIR, "--verify-scratch",
                 (dir.Path() / "scratch").string(), "--verify-cpu-seconds", "60",
                 "--verify-wall-seconds", "120", "--run-uploads-per-hour", "0", "--error-log",
                 (dir.Path() / "errors.log").string()});
    return args;
}

std::string NewPlayer(std::uint16_t port, const std::string& id) {
    const Json body = {{"playerId", id},
                       {"secret", "player-secret-of-plenty-of-characters-" + id},
                       {"displayName", id}};
    const auto reply =
        testing::HttpCall(port, "POST", "/v1/games/players/session", "", body.dump());
    return Json::parse(reply.body, nullptr, false).value("token", std::string());
}

std::string UploadBody(const LongGame& game, const std::string& key) {
    return Json{{"key", key}, {"record", Json::parse(game.text)}}.dump();
}

// The run's final status ("verified", "refused"), polled every 5 ms; empty after `limitMs`.
std::string WaitForStatus(std::uint16_t port, const std::string& token, const std::string& runId,
                          double limitMs) {
    const auto start = SteadyClock::now();
    while (MsSince(start) < limitMs) {
        const auto reply = testing::HttpCall(port, "GET", "/v1/runs/" + runId, token, "");
        const std::string status =
            Json::parse(reply.body, nullptr, false).value("status", std::string());
        if (status == "verified" || status == "refused") {
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "";
}

constexpr int kAtOnce = 8;
constexpr int kRounds = 4;

// Argument: verifier processes of the server.
void BM_UploadToVerified(benchmark::State& state) {
    const LongGame* found = GameOrSkip(state);
    if (found == nullptr) {
        return;
    }
    const LongGame& game = *found;
    const auto verifiers = static_cast<int>(state.range(0));
    const base::TempDir dir("verify-bench-upload");
    const testing::ServerProcess server(GRUBTIDE_SERVER_BINARY, (dir.Path() / "server.db").string(),
                                        ServerArgs(dir, verifiers));
    const std::uint16_t port = server.Port();
    std::vector<std::string> tokens;
    for (int p = 0; p < kAtOnce; ++p) {
        tokens.push_back(NewPlayer(port, "uploader-" + std::to_string(p)));
    }
    std::vector<double> latencies;
    std::mutex mutex;
    std::atomic<int> failures = 0;
    int round = 0;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r, ++round) {
            std::vector<std::thread> players;
            for (int p = 0; p < kAtOnce; ++p) {
                players.emplace_back([&, p] {
                    const std::string& token = tokens[static_cast<std::size_t>(p)];
                    const auto sent = SteadyClock::now();
                    const auto reply = testing::HttpCall(
                        port, "POST", "/v1/runs", token,
                        UploadBody(game, "r" + std::to_string(round) + "-" + std::to_string(p)));
                    const std::string runId =
                        Json::parse(reply.body, nullptr, false).value("runId", std::string());
                    if (reply.status != 202 ||
                        WaitForStatus(port, token, runId, 300'000) != std::string("verified")) {
                        ++failures;
                        return;
                    }
                    const double ms = MsSince(sent);
                    const std::lock_guard lock(mutex);
                    latencies.push_back(ms);
                });
            }
            for (std::thread& player : players) {
                player.join();
            }
        }
    }
    SetGameCounters(state, game);
    state.counters["p50_ms"] = Quantile(latencies, 0.50);
    state.counters["p99_ms"] = Quantile(latencies, 0.99);
    state.counters["uploads"] = static_cast<double>(latencies.size());
    state.counters["failures"] = failures.load();
    state.SetLabel(std::to_string(kAtOnce) + " uploads at once, " + std::to_string(verifiers) +
                   " verifiers");
}

constexpr int kRecordClients = 16;
constexpr auto kPhase = std::chrono::seconds(4);

void BM_RecordRequestsWhilePoolSaturated(benchmark::State& state) {
    const LongGame* found = GameOrSkip(state);
    if (found == nullptr) {
        return;
    }
    const LongGame& game = *found;
    const base::TempDir dir("verify-bench-saturated");
    const testing::ServerProcess server(GRUBTIDE_SERVER_BINARY, (dir.Path() / "server.db").string(),
                                        ServerArgs(dir, 2));
    const std::uint16_t port = server.Port();
    std::vector<std::string> tokens;
    for (int client = 0; client < kRecordClients; ++client) {
        const std::string id = "records-" + std::to_string(client);
        const auto reply =
            testing::HttpCall(port, "POST", "/v1/devices/session", "",
                              Json{{"deviceId", id}, {"secret", std::string(40, 's')}}.dump());
        tokens.push_back(Json::parse(reply.body, nullptr, false).value("token", std::string()));
    }
    const std::string uploader = NewPlayer(port, "saturating");
    std::atomic<bool> saturated = false;
    std::atomic<bool> stop = false;
    std::mutex mutex;
    std::vector<double> idle;
    std::vector<double> busy;
    std::atomic<std::int64_t> errors = 0;
    std::int64_t queued = 0;
    for (auto _ : state) {
        std::vector<std::thread> clients;
        for (int client = 0; client < kRecordClients; ++client) {
            clients.emplace_back([&, client] {
                services::HttpTransport transport("http://127.0.0.1:" + std::to_string(port));
                const std::string record = "/v1/db/users/records-" + std::to_string(client);
                const std::string& token = tokens[static_cast<std::size_t>(client)];
                for (std::int64_t i = 0; !stop; ++i) {
                    const auto sent = SteadyClock::now();
                    const bool during = saturated;
                    const auto reply = i % 2 == 0 ? transport.Send({"GET", record, token, ""})
                                                  : transport.Send({"PUT", record + "/score", token,
                                                                    Json{{"value", i}}.dump()});
                    const double ms = MsSince(sent);
                    errors += reply.status == 200 ? 0 : 1;
                    {
                        const std::lock_guard lock(mutex);
                        (during ? busy : idle).push_back(ms);
                    }
                    std::this_thread::sleep_until(sent + std::chrono::milliseconds(125));
                }
            });
        }
        std::this_thread::sleep_for(kPhase);
        // More long games than the phase can check: both verifiers stay busy throughout.
        for (int i = 0; i < 12; ++i, ++queued) {
            (void)testing::HttpCall(port, "POST", "/v1/runs", uploader,
                                    UploadBody(game, "saturate-" + std::to_string(queued)));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // both verifiers start
        saturated = true;
        std::this_thread::sleep_for(kPhase);
        stop = true;
        for (std::thread& client : clients) {
            client.join();
        }
    }
    state.counters["idle_p50_ms"] = Quantile(idle, 0.50);
    state.counters["idle_p99_ms"] = Quantile(idle, 0.99);
    state.counters["saturated_p50_ms"] = Quantile(busy, 0.50);
    state.counters["saturated_p99_ms"] = Quantile(busy, 0.99);
    state.counters["p99_ratio"] =
        Quantile(idle, 0.99) > 0 ? Quantile(busy, 0.99) / Quantile(idle, 0.99) : 0.0;
    state.counters["requests"] = static_cast<double>(idle.size() + busy.size());
    state.counters["errors"] = static_cast<double>(errors.load());
    state.SetLabel("16 clients, 2 verifiers");
}

// The flood of the costliest record (see the file's head).
constexpr int kFloodAddresses = 9;
constexpr int kFloodPlayersPerAddress = 4;
constexpr int kFloodUploadsPerPlayer = 30;
constexpr int kHonestPlayers = 40;
constexpr auto kHonestEvery = std::chrono::seconds(3);
constexpr double kHonestPatienceMs = 120'000;

void BM_HonestFirstRunUnderFlood(benchmark::State& state) {
    const LongGame* found = GameOrSkip(state);
    const LongGame& flood = ContinuedGame(RunRecord::kMaxFrames);
    if (found == nullptr) {
        return;
    }
    if (flood.seed == 0) {
        state.SkipWithError("the continued game reached no end panel");
        return;
    }
    const LongGame& honest = *found;
    // The costliest record: all of its frames, and a score one past the replay's, so every
    // verifier replays it to its end before refusing it.
    RunRecord costly = flood.record;
    costly.frames = RunRecord::kMaxFrames;
    costly.score += 1;
    const std::string costlyText = costly.ToJson();
    const base::TempDir dir("verify-bench-flood");
    std::vector<std::string> args = {"--access-log", "off", "--verifier", GRUBTIDE_VERIFY_BINARY,
                                     "--verify-content", GRUBTIDE_SOURCE_CONTENT_DIR,
                                     "--verify-scratch", (dir.Path() / "scratch").string(),
                                     "--error-log", (dir.Path() / "errors.log").string(),
                                     // every flood player is new; the defaults allow 60 an hour
                                     "--new-identities-per-hour", "0"};
    const testing::ServerProcess server(GRUBTIDE_SERVER_BINARY, (dir.Path() / "server.db").string(),
                                        args);
    const std::uint16_t port = server.Port();
    const auto newPlayer = [&](const std::string& id, const std::string& from) {
        const Json body = {{"playerId", id},
                           {"secret", "player-secret-of-plenty-of-characters-" + id},
                           {"displayName", id}};
        const auto reply = testing::HttpCall(port, "POST", "/v1/games/players/session", "",
                                             body.dump(), from.c_str());
        return Json::parse(reply.body, nullptr, false).value("token", std::string());
    };
    std::atomic<int> floodAccepted = 0;
    std::atomic<int> floodRefused = 0;
    std::vector<double> latencies;
    int turnedAway = 0;
    int unverified = 0;
    double floodSeconds = 0.0;
    for (auto _ : state) {
        const auto floodStart = SteadyClock::now();
        std::vector<std::thread> flooders;
        for (int a = 0; a < kFloodAddresses; ++a) {
            flooders.emplace_back([&, a] {
                const std::string from = "127.0.0." + std::to_string(11 + a);
                std::vector<std::string> tokens;
                for (int p = 0; p < kFloodPlayersPerAddress; ++p) {
                    tokens.push_back(
                        newPlayer("flood-" + std::to_string(a) + "-" + std::to_string(p), from));
                }
                const Json record = Json::parse(costlyText);
                for (int u = 0; u < kFloodUploadsPerPlayer; ++u) {
                    for (int p = 0; p < kFloodPlayersPerAddress; ++p) {
                        const Json body = {{"key", "flood-" + std::to_string(u)},
                                           {"record", record}};
                        const auto reply = testing::HttpCall(port, "POST", "/v1/runs",
                                                             tokens[static_cast<std::size_t>(p)],
                                                             body.dump(), from.c_str());
                        (reply.status == 202 ? floodAccepted : floodRefused)++;
                    }
                }
            });
        }
        for (std::thread& t : flooders) {
            t.join();
        }
        floodSeconds = MsSince(floodStart) / 1000.0;
        std::vector<std::thread> honestPlayers;
        std::mutex mutex;
        for (int h = 0; h < kHonestPlayers; ++h) {
            honestPlayers.emplace_back([&, h] {
                const std::string from = "127.0.1." + std::to_string(1 + h);
                const std::string token = newPlayer("honest-" + std::to_string(h), from);
                const auto sent = SteadyClock::now();
                const auto reply = testing::HttpCall(port, "POST", "/v1/runs", token,
                                                     UploadBody(honest, "first"), from.c_str());
                const std::string runId =
                    Json::parse(reply.body, nullptr, false).value("runId", std::string());
                const std::string status =
                    reply.status == 202 ? WaitForStatus(port, token, runId, kHonestPatienceMs)
                                        : std::string("turned away");
                const std::lock_guard lock(mutex);
                if (status == "verified") {
                    latencies.push_back(MsSince(sent));
                } else if (status == "turned away") {
                    ++turnedAway;
                } else {
                    ++unverified;
                }
            });
            std::this_thread::sleep_for(kHonestEvery);
        }
        for (std::thread& t : honestPlayers) {
            t.join();
        }
    }
    SetGameCounters(state, honest);
    state.counters["honest_p50_ms"] = Quantile(latencies, 0.50);
    state.counters["honest_p99_ms"] = Quantile(latencies, 0.99);
    state.counters["honest_verified"] = static_cast<double>(latencies.size());
    state.counters["honest_turned_away"] = turnedAway;
    state.counters["honest_unverified"] = unverified;
    state.counters["flood_accepted"] = floodAccepted.load();
    state.counters["flood_refused"] = floodRefused.load();
    state.counters["flood_s"] = floodSeconds;
    state.SetLabel("9 addresses x 4 players x 30 uploads of " +
                   std::to_string(RunRecord::kMaxFrames) + " frames; " +
                   std::to_string(kHonestPlayers) + " new players, one every 3 s");
}

BENCHMARK(BM_LongGameVerifierProcess)
    ->Args({150'000, 45})
    ->Args({150'000, 12})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_HonestFirstRunUnderFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplayTenMinuteGame)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerifierProcessTenMinuteGame)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_UploadToVerified)
    ->Arg(2)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RecordRequestsWhilePoolSaturated)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
