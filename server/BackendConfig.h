// Settings of the request handling. Secrets come from the operator (flags, environment or a key
// file), never from code; everything else has a default fit for a small game backend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Clock.h"
#include "ErrorLog.h"
#include "PasswordHasher.h"
#include "RateLimit.h"

namespace grubtide::server {

// The game's leaderboard, as the game service issued it; the game holds the same constant.
inline constexpr const char* kDefaultLeaderboardId = "leaderboard_grubtide_leaderboard";

// One-time access codes live at most this long, whatever the setting says.
inline constexpr std::int64_t kMaxAccessCodeLifetimeMs = 10 * 60 * 1000;

struct BackendConfig {
    // 32 bytes (see DeriveSecretKey): keys the digests of tokens, codes and device secrets and
    // peppers password hashes. Changing it signs everyone out and invalidates every password.
    std::string secretKey;

    // argon2id cost. Lower it (MinimumHashLimits) only for tests.
    HashLimits hashLimits = InteractiveHashLimits();
    unsigned maxConcurrentHashes = 2;  // each interactive hash holds 64 MiB while it runs

    std::int64_t sessionLifetimeMs = 7LL * 24 * 60 * 60 * 1000;
    std::int64_t accessCodeLifetimeMs = 5LL * 60 * 1000;  // clamped to kMaxAccessCodeLifetimeMs

    std::size_t maxBodyBytes = 64 * 1024;  // larger request bodies get 413
    // The storage quota of one account or device: its whole record (see NodeBytes).
    std::size_t maxRecordBytes = 256 * 1024;

    // Per-client limits; a limit of 0 is off. Past one, requests get 429 with Retry-After.
    // Addresses are those the HTTP layer reports (behind a trusted proxy, the forwarded one);
    // in-process requests carry none and are limited per identity only.
    RateLimit addressRate = PerPeriod(200, 2000);  // 100 requests/s per address, bursts of 200
    RateLimit identityRate = PerPeriod(50, 5000);  // 10 requests/s per account, device or player
    RateLimit newIdentities = PerPeriod(60, 3600000);  // accounts, devices, players per address/h

    // For the whole server (all its processes, through the store), against floods from many
    // addresses: new accounts, devices and players, and the bytes by which records grow, per
    // hour; 0: off. Past them 503 with Retry-After, and a warning in the error log.
    RateLimit serverNewIdentities = PerPeriod(3600, 3600000);
    Budget serverStoredBytes = {256LL * 1024 * 1024, 3600000};

    // Runs sent to be verified by replay (server/RunApi.h). With no accepted version the server
    // takes no runs (it has no verifier); the verifier pool (server/VerifierPool.h) sets it.
    struct Runs {
        std::string acceptedVersion;       // the verifier's build, "0.1.0 (git ...)"
        std::int64_t maxFrames = 432'000;  // two hours at 60 frames a second
        std::size_t maxRecordBytes = 4 * 1024 * 1024;
        // Runs waiting at once: everyone's (a player with none waiting is always let in, so a
        // flood never shuts a newcomer out), and one player's.
        std::int64_t maxUnfinished = 1000;
        std::int64_t maxUnfinishedPerPlayer = 10;
        RateLimit perIdentity = PerPeriod(30, 3'600'000);  // uploads per player per hour
        RateLimit perAddress = PerPeriod(120, 3'600'000);  // uploads per client address per hour
        std::size_t pageRows = 100;  // rows of one page of a board on the public pages
        // The site beside the server has the watch pages (/watch/<runId>, the browser build's
        // viewer): the public pages link each row to its replay.
        bool watchPages = false;
        RateLimit ticketsPerIdentity = PerPeriod(240, 3'600'000);  // games begun per player/hour
    } runs;

    std::vector<std::string> leaderboardIds = {kDefaultLeaderboardId};
    std::size_t maxLeaderboardEntries = 100;  // most entries one listing returns

    Clock clock = SystemClock();

    // Where failures of the store and unexpected errors are written, one timestamped line
    // each, repeats summed (ErrorLog.h); never a token, a password or a body.
    ErrorLog errorLog = ErrorLog(stderr);
};

}  // namespace grubtide::server
