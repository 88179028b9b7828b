// grubtide-server: the game's backend (accounts, records, game service, leaderboards) over
// HTTP + JSON on one SQLite file, or on a PostgreSQL database that several processes share.
// Settings come from flags, then the environment, then defaults; the secret key comes from the
// environment or a key file, never from this code.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/SecretFile.h"
#include "base/cli/CommandLine.h"
#include "server/Backend.h"
#include "server/HttpServer.h"
#include "server/MeteredStore.h"
#include "server/Metrics.h"
#include "server/MetricsServer.h"
#include "server/PgStore.h"
#include "server/Secrets.h"
#include "server/SqliteStore.h"
#include "server/StaticFiles.h"
#include "server/VerifierPool.h"

namespace {

using namespace grubtide::server;

constexpr const char* kProgram = "grubtide-server";
// Beside the other exporters' ports; each process on one machine needs its own.
constexpr std::uint16_t kDefaultMetricsPort = 9464;

// These defaults are plain text that nothing ties to the initializers in Settings, so a changed
// default must be changed in both places: 268435456 here is 256ULL * 1024 * 1024 there. Main also
// prints the whole text after the error for a bad flag value.
constexpr const char* kUsage =
    "Usage: grubtide-server [--port N] [--bind ADDR] [--db FILE|URL] [--max-connections N] ...\n"
    "                       [--help] [--version]\n"
    "\n"
    "  --port N              TCP port; 0 picks a free one (env GRUBTIDE_SERVER_PORT, default "
    "8080)\n"
    "  --bind ADDR           address to listen on (env GRUBTIDE_SERVER_BIND, default 127.0.0.1)\n"
    "  --db FILE|URL         SQLite database file, or postgresql://... to share a PostgreSQL\n"
    "                        database between processes (env GRUBTIDE_SERVER_DB, default "
    "grubtide.db)\n"
    "  --max-connections N   connections at once (env GRUBTIDE_SERVER_MAX_CONNECTIONS, default "
    "512)\n"
    "  --connections-per-address N  (env GRUBTIDE_SERVER_CONNECTIONS_PER_ADDRESS, default 32;\n"
    "                        0: no limit)\n"
    "  --address-rate N      requests per second per client address, bursts of 2 s\n"
    "                        (env GRUBTIDE_SERVER_ADDRESS_RATE, default 100; 0: off)\n"
    "  --identity-rate N     requests per second per account, device or player, bursts of 5 s\n"
    "                        (env GRUBTIDE_SERVER_IDENTITY_RATE, default 10; 0: off)\n"
    "  --server-new-identities-per-hour N  new accounts, devices and players an hour for the\n"
    "                        whole server, all addresses together (env\n"
    "                        GRUBTIDE_SERVER_SERVER_NEW_IDENTITIES_PER_HOUR, default 3600;\n"
    "                        0: off)\n"
    "  --server-stored-bytes-per-hour BYTES  bytes by which records may grow an hour for the\n"
    "                        whole server (env GRUBTIDE_SERVER_SERVER_STORED_BYTES_PER_HOUR,\n"
    "                        default 268435456; 0: off)\n"
    "  --new-identities-per-hour N  new accounts, devices and players per client address\n"
    "                        (env GRUBTIDE_SERVER_NEW_IDENTITIES_PER_HOUR, default 60; 0: off)\n"
    "  --record-quota BYTES  storage of one account's or device's record\n"
    "                        (env GRUBTIDE_SERVER_RECORD_QUOTA, default 262144)\n"
    "  --password-workers N  sign-ins and sign-ups hashed at once, taking turns between client\n"
    "                        addresses (env GRUBTIDE_SERVER_PASSWORD_WORKERS, default 0: half\n"
    "                        the processors, at least 2)\n"
    "  --request-deadline-ms N  every request is answered within N ms: past it, and while the\n"
    "                        database does not answer, 503 with Retry-After\n"
    "                        (env GRUBTIDE_SERVER_REQUEST_DEADLINE_MS, default 2000)\n"
    "  --trusted-proxies LIST  comma-separated addresses whose X-Forwarded-For is believed\n"
    "                        (env GRUBTIDE_SERVER_TRUSTED_PROXIES, default none)\n"
    "  --access-log FILE     one line per request; - for standard output, off for none\n"
    "                        (env GRUBTIDE_SERVER_ACCESS_LOG, default -)\n"
    "  --error-log FILE      storage and internal errors; - for standard error\n"
    "                        (env GRUBTIDE_SERVER_ERROR_LOG, default -)\n"
    "  --verifier PATH       grubtide-verify, which replays uploaded runs; off: take no runs\n"
    "                        (env GRUBTIDE_SERVER_VERIFIER, default grubtide-verify beside\n"
    "                        this program, or the build tree's for a program run from there;\n"
    "                        else off)\n"
    "  --verifiers N         verifier processes at once (env GRUBTIDE_SERVER_VERIFIERS,\n"
    "                        default 2)\n"
    "  --verify-cpu-seconds N  processor time of one replay of any length (env\n"
    "                        GRUBTIDE_SERVER_VERIFY_CPU_SECONDS, default 10)\n"
    "  --verify-cpu-ms-per-game-minute N  and this much more per minute of its game (env\n"
    "                        GRUBTIDE_SERVER_VERIFY_CPU_MS_PER_GAME_MINUTE, default 900)\n"
    "  --verify-wall-seconds N  real time of one replay of any length, scaled with the\n"
    "                        processor time (env GRUBTIDE_SERVER_VERIFY_WALL_SECONDS, default 30)\n"
    "  --verify-memory-mb N  address space of one replay; 0: no limit (env\n"
    "                        GRUBTIDE_SERVER_VERIFY_MEMORY_MB, default 1024)\n"
    "  --verify-cpu-seconds-per-player-hour N  one player's verification processor time per\n"
    "                        hour; 0: no budget (env\n"
    "                        GRUBTIDE_SERVER_VERIFY_CPU_SECONDS_PER_PLAYER_HOUR, default 120)\n"
    "  --verify-scratch DIR  where each replay gets its own scratch folder (env\n"
    "                        GRUBTIDE_SERVER_VERIFY_SCRATCH, default the temporary folder)\n"
    "  --verify-content DIR  the game content the replays use (env\n"
    "                        GRUBTIDE_SERVER_VERIFY_CONTENT, default the verifier's own)\n"
    "  --run-uploads-per-hour N  runs one player may send per hour (env\n"
    "                        GRUBTIDE_SERVER_RUN_UPLOADS_PER_HOUR, default 30; per address 4x)\n"
    "  --metrics-port N      Prometheus metrics, /healthz and /readyz on this port apart\n"
    "                        from the API's; 0 picks a free one, off for none (env\n"
    "                        GRUBTIDE_SERVER_METRICS_PORT, default 9464, skipped with a\n"
    "                        warning when another process has it)\n"
    "  --metrics-bind ADDR   address of the metrics port (env GRUBTIDE_SERVER_METRICS_BIND,\n"
    "                        default 127.0.0.1)\n"
    "  --web DIR             also serve the files of DIR at /, beside the API: the browser\n"
    "                        build of the game, build-web/site (env GRUBTIDE_SERVER_WEB,\n"
    "                        default none)\n"
    "  --watch-pages on|off  the public boards link each row to its replay, /watch/<run id>\n"
    "                        of the site beside the server (env GRUBTIDE_SERVER_WATCH_PAGES,\n"
    "                        default on when --web names a site with watch.html)\n"
    "  --help                show this text\n"
    "  --version             show the version and the git commit of this build\n"
    "\n"
    "Options take their value as the next argument or after '=' (--port=8080); flags win over\n"
    "the environment.\n"
    "\n"
    "Environment only:\n"
    "  GRUBTIDE_SERVER_SECRET       secret key text, at least 16 characters; when unset the key\n"
    "                               is read from (or created in) GRUBTIDE_SERVER_SECRET_FILE,\n"
    "                               default <db>.secret, readable by its owner only; with\n"
    "                               PostgreSQL one of the two must be given, the same for\n"
    "                               every process\n"
    "  GRUBTIDE_SERVER_LEADERBOARDS comma-separated leaderboard ids (default "
    "leaderboard_grubtide_leaderboard)\n"
    "\n"
    "SIGHUP reopens the log files (after logrotate has moved them).\n"
    "\n"
    "Exit status: 0 after a stop signal (SIGINT, SIGTERM), 1 when the server fails (database,\n"
    "secret, address in use), 2 for bad arguments or settings.\n"
    "\n"
    "Serve the internet through a reverse proxy with TLS; this server speaks plain HTTP.\n";

// Each setting: its flag, its environment variable and its value's name. Apply() checks the
// value, from either source; flags are applied after the environment, so they win.
struct SettingSpec {
    // Main builds the flag by putting two dashes before this, both to register the option and to
    // ask whether it was given.
    const char* name;  // the flag without its dashes, and Apply's key
    // Read through Env, so a variable set to nothing counts as unset. It is also the prefix of the
    // error text when its value is refused.
    const char* environment;
    // Passed to the command-line parser as the option's type name; Apply does not look at it.
    const char* valueName;
};
// The index ties a row to its slot in main's array of given flag values. A new row also needs a
// branch in Apply: without one its value is accepted and has no effect. Rows are applied in this
// order, but no branch of Apply depends on another, so the order is free.
constexpr SettingSpec kSettings[] = {
    {"port", "GRUBTIDE_SERVER_PORT", "N"},
    {"bind", "GRUBTIDE_SERVER_BIND", "ADDR"},
    {"db", "GRUBTIDE_SERVER_DB", "FILE"},
    {"max-connections", "GRUBTIDE_SERVER_MAX_CONNECTIONS", "N"},
    {"connections-per-address", "GRUBTIDE_SERVER_CONNECTIONS_PER_ADDRESS", "N"},
    {"address-rate", "GRUBTIDE_SERVER_ADDRESS_RATE", "N"},
    {"identity-rate", "GRUBTIDE_SERVER_IDENTITY_RATE", "N"},
    {"new-identities-per-hour", "GRUBTIDE_SERVER_NEW_IDENTITIES_PER_HOUR", "N"},
    {"server-new-identities-per-hour", "GRUBTIDE_SERVER_SERVER_NEW_IDENTITIES_PER_HOUR", "N"},
    {"server-stored-bytes-per-hour", "GRUBTIDE_SERVER_SERVER_STORED_BYTES_PER_HOUR", "BYTES"},
    {"record-quota", "GRUBTIDE_SERVER_RECORD_QUOTA", "BYTES"},
    {"password-workers", "GRUBTIDE_SERVER_PASSWORD_WORKERS", "N"},
    {"request-deadline-ms", "GRUBTIDE_SERVER_REQUEST_DEADLINE_MS", "N"},
    {"trusted-proxies", "GRUBTIDE_SERVER_TRUSTED_PROXIES", "LIST"},
    {"access-log", "GRUBTIDE_SERVER_ACCESS_LOG", "FILE"},
    {"error-log", "GRUBTIDE_SERVER_ERROR_LOG", "FILE"},
    {"verifier", "GRUBTIDE_SERVER_VERIFIER", "PATH"},
    {"verifiers", "GRUBTIDE_SERVER_VERIFIERS", "N"},
    {"verify-cpu-seconds", "GRUBTIDE_SERVER_VERIFY_CPU_SECONDS", "N"},
    {"verify-cpu-ms-per-game-minute", "GRUBTIDE_SERVER_VERIFY_CPU_MS_PER_GAME_MINUTE", "N"},
    {"verify-wall-seconds", "GRUBTIDE_SERVER_VERIFY_WALL_SECONDS", "N"},
    {"verify-cpu-seconds-per-player-hour", "GRUBTIDE_SERVER_VERIFY_CPU_SECONDS_PER_PLAYER_HOUR",
     "N"},
    {"verify-memory-mb", "GRUBTIDE_SERVER_VERIFY_MEMORY_MB", "N"},
    {"verify-scratch", "GRUBTIDE_SERVER_VERIFY_SCRATCH", "DIR"},
    {"verify-content", "GRUBTIDE_SERVER_VERIFY_CONTENT", "DIR"},
    {"run-uploads-per-hour", "GRUBTIDE_SERVER_RUN_UPLOADS_PER_HOUR", "N"},
    {"web", "GRUBTIDE_SERVER_WEB", "DIR"},
    {"metrics-port", "GRUBTIDE_SERVER_METRICS_PORT", "N"},
    {"metrics-bind", "GRUBTIDE_SERVER_METRICS_BIND", "ADDR"},
    {"watch-pages", "GRUBTIDE_SERVER_WATCH_PAGES", "on|off"},
};

// The initializers are the defaults and do not pass through Apply's checks, so they must lie
// within its ranges by themselves. Apply overwrites a field when the environment or a flag gives a
// value; main reads the result once both have been applied.
struct Settings {
    std::uint16_t port = 8080;
    std::string bind = "127.0.0.1";
    std::string db = "grubtide.db";
    // At least 1, unlike connectionsPerAddress below, where 0 is accepted and stands for no limit.
    unsigned maxConnections = 512;
    unsigned connectionsPerAddress = 32;
    // Requests per second. Main turns it into an allowance over 2 seconds, and identityRate into
    // one over 5 seconds, which is where the bursts come from.
    unsigned long addressRate = 100;
    unsigned long identityRate = 10;
    unsigned long newIdentitiesPerHour = 60;
    unsigned long serverNewIdentitiesPerHour = 3600;
    unsigned long long serverStoredBytesPerHour = 256ULL * 1024 * 1024;
    unsigned long recordQuota = 256 * 1024;
    unsigned long requestDeadlineMs = 2000;
    unsigned long passwordWorkers = 0;  // 0: sized to the machine
    // Kept as the raw comma-separated text; main splits it with SplitList, so the empty default
    // becomes an empty list.
    std::string trustedProxies;
    // OpenLog gives "-" and "off" their meaning: standard output here and standard error for
    // errorLog, or no log at all.
    std::string accessLog = "-";
    std::string errorLog = "-";
    std::string verifier;  // empty: beside this program, if there
    // 0 leaves the verifier pool out, just as naming the verifier "off" does.
    unsigned long verifiers = 2;
    unsigned long verifyCpuSeconds = 10;
    unsigned long verifyCpuMsPerGameMinute = 900;
    unsigned long verifyWallSeconds = 30;
    unsigned long verifyCpuSecondsPerPlayerHour = 120;
    // Counted in units of 2^20 bytes: main adds the build's reserved amount and shifts left by 20,
    // so 1024 with nothing reserved gives 1073741824 bytes. 0 is kept as 0 and gets no reserve
    // added.
    unsigned long verifyMemoryMb = 1024;
    // Empty: main uses a folder grubtide-verify-scratch inside the system's temporary folder.
    std::string verifyScratch;
    // Empty: the verifier gets no --content argument and uses its own choice.
    std::string verifyContent;
    unsigned long runUploadsPerHour = 30;
    std::string web;                                                 // empty: no files served
    std::optional<std::uint16_t> metricsPort = kDefaultMetricsPort;  // nullopt: off
    bool metricsPortGiven = false;  // by the operator: a port in use is then an error
    std::string metricsBind = "127.0.0.1";
    std::optional<bool> watchPages;  // none: whether the site of --web has them
};

// Reads a whole decimal number from 0 to max, or returns none. from_chars skips no spaces and
// takes no sign here, so " 80", "+80" and "-1" are all refused, and the result does not depend on
// the locale.
std::optional<unsigned long> ParseNumber(std::string_view text, unsigned long max) {
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Three ways to fail: no digits or a value too big for unsigned long (error), characters left
    // over ("80x" stops at the x), or a number above the caller's max. Without the end check "80x"
    // would pass as 80.
    if (error != std::errc() || end != text.data() + text.size() || value > max) {
        return std::nullopt;
    }
    return value;
}

// An empty variable counts as unset, so GRUBTIDE_SERVER_WEB= keeps the default where an empty
// --web is refused. The text belongs to the environment: callers must not free it, and it is good
// only while the environment is not changed.
const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return (value != nullptr && *value != '\0') ? value : nullptr;
}

// Applies one setting; returns an error text or empty.
std::string Apply(Settings& settings, std::string_view name, std::string_view value) {
    // Each branch checks the value before it writes a field, so a refused value leaves the
    // settings as they were. The names must match those in kSettings letter for letter.
    if (name == "port") {
        const auto port = ParseNumber(value, 65535);
        if (!port) {
            return "port must be a number from 0 to 65535, not \"" + std::string(value) + "\"";
        }
        // The cast loses nothing, because ParseNumber has already refused whatever is above 65535.
        settings.port = static_cast<std::uint16_t>(*port);
    } else if (name == "bind") {
        settings.bind = value;
    } else if (name == "db") {
        // Only a flag can bring an empty value this far, since Env drops empty variables. The name
        // must hold something because main also derives the default key file's name from it.
        if (value.empty()) {
            return "database file must not be empty";
        }
        settings.db = value;
    } else if (name == "max-connections") {
        const auto count = ParseNumber(value, 100000);
        // 0 is refused here, while connections-per-address below takes it as no limit.
        if (!count || *count == 0) {
            return "max-connections must be a number from 1 to 100000";
        }
        settings.maxConnections = static_cast<unsigned>(*count);
    } else if (name == "connections-per-address") {
        const auto count = ParseNumber(value, 100000);
        if (!count) {
            return "connections-per-address must be a number from 0 to 100000";
        }
        settings.connectionsPerAddress = static_cast<unsigned>(*count);
    } else if (name == "address-rate" || name == "identity-rate" ||
               name == "new-identities-per-hour") {
        // Three settings share one range, and the conditional chain below picks the field to
        // assign to. Its last arm takes whatever name is left, so a name added to the condition
        // above needs an arm of its own or it would overwrite newIdentitiesPerHour.
        const auto rate = ParseNumber(value, 1000000);
        if (!rate) {
            return std::string(name) + " must be a number from 0 to 1000000";
        }
        (name == "address-rate"    ? settings.addressRate
         : name == "identity-rate" ? settings.identityRate
                                   : settings.newIdentitiesPerHour) = *rate;
    } else if (name == "server-new-identities-per-hour") {
        const auto count = ParseNumber(value, 100000000);
        if (!count) {
            return "server-new-identities-per-hour must be a number from 0 to 100000000";
        }
        settings.serverNewIdentitiesPerHour = *count;
    } else if (name == "server-stored-bytes-per-hour") {
        // The shift needs an unsigned long of 64 bits, as on 64-bit Linux; 2^50 bytes also fits
        // the signed 64-bit number main converts it to.
        const auto bytes = ParseNumber(value, 1UL << 50);
        if (!bytes) {
            return "server-stored-bytes-per-hour must be a number of bytes from 0 to 2^50";
        }
        settings.serverStoredBytesPerHour = *bytes;
    } else if (name == "record-quota") {
        const auto bytes = ParseNumber(value, 1UL << 30);
        // Both ends are checked: 1023 is refused, 1024 is the smallest quota, and 1UL << 30 is the
        // 1073741824 in the message.
        if (!bytes || *bytes < 1024) {
            return "record-quota must be a number of bytes from 1024 to 1073741824";
        }
        settings.recordQuota = *bytes;
    } else if (name == "verifier" || name == "verify-scratch" || name == "verify-content") {
        // An empty field means "use the default" to main, so an empty flag is refused rather than
        // read as that. For the verifier the word "off" passes as an ordinary value, and main
        // compares the path with it.
        if (value.empty()) {
            return std::string(name) + " must not be empty";
        }
        (name == "verifier"         ? settings.verifier
         : name == "verify-scratch" ? settings.verifyScratch
                                    : settings.verifyContent) = value;
    } else if (name == "verifiers" || name == "verify-cpu-seconds" ||
               name == "verify-cpu-ms-per-game-minute" || name == "verify-wall-seconds" ||
               name == "verify-memory-mb" || name == "verify-cpu-seconds-per-player-hour" ||
               name == "run-uploads-per-hour") {
        // Every name in this branch except verifiers shares the upper end of 1000000. The chain at
        // the end of the branch works like the one for the rates: its last arm, runUploadsPerHour,
        // takes any name not listed before it.
        const unsigned long max = name == "verifiers" ? 256 : 1000000;
        // The names that accept 0. The two left out, verify-cpu-seconds and verify-wall-seconds,
        // need at least 1, because they are the base limits of a replay of any length.
        const bool zeroIsOff =
            name == "verifiers" || name == "run-uploads-per-hour" || name == "verify-memory-mb" ||
            name == "verify-cpu-ms-per-game-minute" || name == "verify-cpu-seconds-per-player-hour";
        const auto n = ParseNumber(value, max);
        // The message adapts its lower end: --verify-wall-seconds 0 is told "from 1 to 1000000",
        // while --verifiers 300 is told "from 0 to 256".
        if (!n || (*n == 0 && !zeroIsOff)) {
            return std::string(name) + " must be a number from " + (zeroIsOff ? "0" : "1") +
                   " to " + std::to_string(max);
        }
        (name == "verifiers"                            ? settings.verifiers
         : name == "verify-cpu-seconds"                 ? settings.verifyCpuSeconds
         : name == "verify-cpu-ms-per-game-minute"      ? settings.verifyCpuMsPerGameMinute
         : name == "verify-wall-seconds"                ? settings.verifyWallSeconds
         : name == "verify-memory-mb"                   ? settings.verifyMemoryMb
         : name == "verify-cpu-seconds-per-player-hour" ? settings.verifyCpuSecondsPerPlayerHour
                                                        : settings.runUploadsPerHour) = *n;
    } else if (name == "password-workers") {
        // 0 is accepted and kept; main then asks HashWorkersForMachine for the number.
        const auto n = ParseNumber(value, 256);
        if (!n) {
            return "password-workers must be a number from 0 to 256";
        }
        settings.passwordWorkers = *n;
    } else if (name == "request-deadline-ms") {
        const auto ms = ParseNumber(value, 600000);
        // From a tenth of a second to ten minutes. The same number later limits a PostgreSQL call,
        // so it is never 0 there either.
        if (!ms || *ms < 100) {
            return "request-deadline-ms must be a number from 100 to 600000";
        }
        settings.requestDeadlineMs = *ms;
    } else if (name == "trusted-proxies") {
        // Any text is accepted here, including an empty flag, which clears a list that came from
        // the environment.
        settings.trustedProxies = value;
    } else if (name == "access-log" || name == "error-log") {
        if (value.empty()) {
            return std::string(name) + " must name a file, - or off";
        }
        (name == "access-log" ? settings.accessLog : settings.errorLog) = value;
    } else if (name == "metrics-port") {
        // "off" is not a number, so it yields no port; the next test lets that one word through,
        // and the assignment below then stores nullopt. Every other text without a valid port is
        // an error.
        const auto port = ParseNumber(value, 65535);
        if (value != "off" && !port) {
            return "metrics-port must be a number from 0 to 65535 or off, not \"" +
                   std::string(value) + "\"";
        }
        settings.metricsPort =
            port ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*port)) : std::nullopt;
        // Set for a value from the environment as well as from a flag, and for the default number
        // given explicitly: --metrics-port 9464 must be had, while the same port by default may be
        // skipped. With "off" the flag has no effect, since StartMetrics returns before it reads
        // it.
        settings.metricsPortGiven = true;
    } else if (name == "metrics-bind") {
        settings.metricsBind = value;
    } else if (name == "web") {
        if (value.empty()) {
            return "web must name a folder";
        }
        settings.web = value;
    } else if (name == "watch-pages") {
        if (value != "on" && value != "off") {
            return "watch-pages must be on or off";
        }
        // Storing false differs from leaving the field empty: an explicit off keeps the links out
        // even when the --web folder holds watch.html.
        settings.watchPages = value == "on";
    }
    // Empty text means success. A name that matched no branch also ends here, with nothing
    // changed.
    return {};
}

// Splits at commas, trims spaces around each item and drops empty items, so " a, ,b," gives "a"
// and "b". Only the space character is trimmed; a tab stays part of its item. The items are copies
// and do not depend on the text.
std::vector<std::string> SplitList(std::string_view text) {
    std::vector<std::string> items;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        // With no comma, find returns npos, and substr(0, npos) takes the whole rest as the last
        // item.
        std::string_view item = text.substr(0, comma);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        if (!item.empty()) {
            items.emplace_back(item);
        }
        // This must come before the step past the comma: npos + 1 wraps to 0, which would remove
        // nothing and repeat the last item forever.
        if (comma == std::string_view::npos) {
            break;
        }
        // After a trailing comma the text is now empty and the loop ends without adding an item.
        text.remove_prefix(comma + 1);
    }
    return items;
}

// Opens a log file for appending, readable by its owner only (lines name client addresses).
int OpenLogFile(const std::string& name) {
    // O_APPEND puts each write at the current end of the file, even when another process writes to
    // it too. The mode 0600 applies only to a file created here; one that exists keeps its own.
    // O_CLOEXEC keeps the descriptor out of programs the server executes. Returns -1 with errno
    // set on failure.
    return open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

// A log file opened for appending; "-" is `standard`, "off" none.
std::FILE* OpenLog(const std::string& name, std::FILE* standard) {
    // The standard stream is handed back as it is, not opened again; ReopenLogs recognises it by
    // its pointer.
    if (name == "-") {
        return standard;
    }
    if (name == "off") {
        // Null stands for no log from here on, and ReopenLogs skips it, so a failure to open must
        // not be reported as null. It is thrown below instead.
        return nullptr;
    }
    const int fd = OpenLogFile(name);
    // Wraps the descriptor in a stream, which then owns it. "a" matches the append mode it was
    // opened with.
    std::FILE* file = fd >= 0 ? fdopen(fd, "a") : nullptr;
    if (file == nullptr) {
        throw std::runtime_error("Cannot open the log file " + name + ": " + std::strerror(errno));
    }
    return file;
}

// Opens each log file by its name again, into the same stream (SIGHUP: logrotate has moved it
// away). The stream is locked meanwhile, so no thread writes half a line to either file. A log
// that cannot be opened keeps writing where it did; the error is said in the log.
void ReopenLogs(const std::vector<std::pair<std::string, std::FILE*>>& logs,
                const ErrorLog& errorLog) {
    for (const auto& [name, file] : logs) {
        // A log that is off has no stream, and the standard streams have no file name to open
        // again: their name here is "-".
        if (file == nullptr || file == stdout || file == stderr) {
            continue;
        }
        // The new file is opened before the old stream is touched, so a failure needs nothing
        // undone. When the error log itself is the one that fails, the message goes to its old
        // file.
        const int fd = OpenLogFile(name);
        if (fd < 0) {
            errorLog.Write("cannot reopen the log file " + name + ": " + std::strerror(errno));
            continue;
        }
        // The lock belongs to this thread and can be taken again by it, so fflush below does not
        // block on it.
        flockfile(file);
        // Lines still in the stream's buffer belong to the old file. Without this flush they would
        // be written after the switch and land in the new one.
        std::fflush(file);
        // Puts the new file behind the old descriptor number in one step, so the FILE pointers
        // already given to the server, the error log and the verifier pool stay valid. The
        // close-on-exec flag is not copied with a descriptor and has to be given again.
        dup3(fd, fileno(file), O_CLOEXEC);
        funlockfile(file);
        // The stream now has its own descriptor for the new file; this one would otherwise leak at
        // each SIGHUP.
        close(fd);
    }
}

// The folder of this program, from /proc/self/exe; empty when unknown.
std::string ExecutableFolder() {
    // The error_code form reports failure without throwing, so a system without a readable /proc
    // yields an empty folder and startup goes on.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

// The verifier when none is named: grubtide-verify beside this program (installed, both are in
// bin/), or, for a program that runs from the build tree, the one built there (it finds the
// source tree's content by itself); "off" when there is none.
std::filesystem::path DefaultVerifier() {
    // The result is a path to try or the word "off", the same word the --verifier option takes, so
    // main handles both sources alike. Finding a file here does not show that it works; main asks
    // it for its version next.
    const std::string folder = ExecutableFolder();
    std::error_code ec;
    const std::filesystem::path beside = std::filesystem::path(folder) / "grubtide-verify";
    // The test for an empty folder matters: an empty path joined with the name is just
    // "grubtide-verify", which would be looked up in the current working directory.
    if (!folder.empty() && std::filesystem::exists(beside, ec)) {
        return beside;
    }
    // The slash joined to the build folder makes the prefix end at a whole name: for /src/build,
    // /src/build/bin matches and /src/build2/bin does not.
    if (folder.starts_with(GRUBTIDE_BUILD_DIR "/") &&
        std::filesystem::exists(GRUBTIDE_BUILD_VERIFIER, ec)) {
        return GRUBTIDE_BUILD_VERIFIER;
    }
    return "off";
}

// The metrics port, or null when it is off, or when the default port is taken (another process
// of this machine has it: a warning, not a failure). A port the operator gave must be had.
std::unique_ptr<MetricsServer> StartMetrics(const Settings& settings, const Metrics& metrics,
                                            Store& store) {
    // An empty metricsPort is how Apply stores "off". The null returned here is also what
    // PrintMetricsLine takes as nothing to print.
    if (!settings.metricsPort) {
        return nullptr;
    }
    try {
        // The callback keeps a reference to the store, so the store must outlive the returned
        // server. Main sees to this by declaring the store first.
        return std::make_unique<MetricsServer>(metrics, settings.metricsBind, *settings.metricsPort,
                                               [&store] { store.CheckAvailable(); });
    } catch (const std::runtime_error& error) {
        // Decided by where the port came from, not by what went wrong: with the default port any
        // runtime_error from the constructor becomes the warning below. Rethrown, the error
        // reaches main's catch and ends the program with status 1.
        if (settings.metricsPortGiven) {
            throw;
        }
        std::fprintf(stderr, "%s: warning: no metrics: %s; give --metrics-port\n", kProgram,
                     error.what());
        return nullptr;
    }
}

// Prints the port the server reports rather than the one in the settings, since with
// --metrics-port 0 only the server knows which free port it got.
void PrintMetricsLine(const Settings& settings, const MetricsServer* server) {
    if (server != nullptr) {
        const bool v6 = settings.metricsBind.find(':') != std::string::npos;
        std::printf("grubtide-server metrics on http://%s%s%s:%u/metrics\n", v6 ? "[" : "",
                    settings.metricsBind.c_str(), v6 ? "]" : "",
                    static_cast<unsigned>(server->Port()));
    }
}

// Reports a failure on stderr; bad settings exit with 2, failures at run time with 1.
int Fail(const std::string& message, int code = grubtide::cli::kExitFailed) {
    // Only prints and hands the code back; it does not end the program. Callers return its result
    // from main, so local objects are still destroyed in the normal way.
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return code;
}

}  // namespace

// Order matters throughout: settings first, then signals blocked before any thread starts, then
// store, verifier pool, backend, metrics server and HTTP server, each built on those before it.
// The main thread then only waits for signals. Leaving the try block destroys the objects in
// reverse order, so whatever holds a pointer or reference goes before what it points to.
int main(int argc, char** argv) {
    namespace cli = grubtide::cli;
    CLI::App app;
    cli::Configure(app, kProgram);
    // One slot for each row of kSettings. The options write into these strings while the arguments
    // are parsed, so the array must outlive the parsing and must not move.
    std::string given[std::size(kSettings)];
    for (std::size_t i = 0; i < std::size(kSettings); ++i) {
        app.add_option(std::string("--") + kSettings[i].name, given[i])
            ->type_name(kSettings[i].valueName);
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    // An exit code that is set means the program should end now, whether for an error or after a
    // text the user asked for. The latter comes with kExitOk and goes to stdout, so it can be
    // piped; errors go to stderr.
    if (const cli::Parsed parsed = cli::Parse(app, args, kProgram, kUsage); parsed.exitCode) {
        std::fputs(parsed.message.c_str(), *parsed.exitCode == cli::kExitOk ? stdout : stderr);
        return *parsed.exitCode;
    }

    Settings settings;
    // The environment is checked in full before any flag is looked at, so a bad variable ends the
    // program even when a flag would have replaced its value.
    for (std::size_t i = 0; i < std::size(kSettings); ++i) {
        if (const char* value = Env(kSettings[i].environment)) {
            if (std::string error = Apply(settings, kSettings[i].name, value); !error.empty()) {
                return Fail(std::string(kSettings[i].environment) + ": " + error, cli::kExitUsage);
            }
        }
    }
    for (std::size_t i = 0; i < std::size(kSettings); ++i) {
        // Asks whether the flag was given instead of testing for an empty string: --web= is given
        // and must reach Apply to be refused, while a missing flag must not overwrite the value
        // from the environment.
        if (app.count(std::string("--") + kSettings[i].name) == 0) {
            continue;
        }
        if (std::string error = Apply(settings, kSettings[i].name, given[i]); !error.empty()) {
            return Fail(error + "\n\n" + kUsage, cli::kExitUsage);
        }
    }

    // Signals are taken by sigtimedwait below; block them before any thread starts so none of
    // the server's threads is interrupted by them. SIGHUP reopens the log files.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    // New threads inherit the mask of the thread that starts them, which is why this one call
    // covers the threads started later. A blocked signal stays pending until sigtimedwait takes
    // it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // With SIGPIPE ignored, writing to a connection the client has closed fails with EPIPE instead
    // of killing the whole server.
    signal(SIGPIPE, SIG_IGN);

    // A PostgreSQL connection URI selects the shared store; anything else is a SQLite file.
    const bool postgres =
        settings.db.starts_with("postgresql://") || settings.db.starts_with("postgres://");
    // Any standard exception from here on, from a log file that cannot be opened to a server that
    // cannot start, ends in the catch below with status 1. Bad settings found inside the block
    // return kExitUsage themselves.
    try {
        BackendConfig config;
        // The key text wins over a key file: when it is set, GRUBTIDE_SERVER_SECRET_FILE is not
        // read at all.
        if (const char* secret = Env("GRUBTIDE_SERVER_SECRET")) {
            config.secretKey = DeriveSecretKey(secret);
        } else {
            const char* file = Env("GRUBTIDE_SERVER_SECRET_FILE");
            if (file == nullptr && postgres) {
                // Every process on the database needs the same key; a file made beside one of
                // them would sign out whoever the others signed in.
                return Fail(
                    "with a PostgreSQL database, give the shared secret key in "
                    "GRUBTIDE_SERVER_SECRET or GRUBTIDE_SERVER_SECRET_FILE",
                    cli::kExitUsage);
            }
            // With the default database this is grubtide.db.secret. The empty case with PostgreSQL
            // has returned above, so a connection URI never becomes part of a file name.
            const std::string path = file != nullptr ? file : settings.db + ".secret";
            config.secretKey = DeriveSecretKey(base::LoadOrCreateSecretFile(path));
            std::fprintf(stderr, "grubtide-server: secret key from %s\n", path.c_str());
        }
        if (const char* boards = Env("GRUBTIDE_SERVER_LEADERBOARDS")) {
            config.leaderboardIds = SplitList(boards);
            // A value such as " , " is set but holds no item. It is an error here, so the backend
            // does not start with an empty list; an unset variable keeps the config's own default.
            if (config.leaderboardIds.empty()) {
                return Fail("GRUBTIDE_SERVER_LEADERBOARDS names no leaderboard", cli::kExitUsage);
            }
        }
        // Allowance and period grow together, so the average stays the same and only the burst
        // changes: 100 a second becomes 200 in 2000 ms, and the identity rate of 10 becomes 50 in
        // 5000 ms.
        config.addressRate = PerPeriod(static_cast<std::int64_t>(settings.addressRate) * 2, 2000);
        config.identityRate = PerPeriod(static_cast<std::int64_t>(settings.identityRate) * 5, 5000);
        // One hour in milliseconds, as in the other hourly limits below.
        config.newIdentities =
            PerPeriod(static_cast<std::int64_t>(settings.newIdentitiesPerHour), 3600 * 1000);
        config.maxRecordBytes = settings.recordQuota;
        config.serverNewIdentities =
            PerPeriod(static_cast<std::int64_t>(settings.serverNewIdentitiesPerHour), 3600 * 1000);
        config.serverStoredBytes = {static_cast<std::int64_t>(settings.serverStoredBytesPerHour),
                                    3600 * 1000};
        // Fixed before the store is opened, because the same number goes into the count of
        // PostgreSQL connections and later sets the number of password threads.
        config.maxConcurrentHashes = settings.passwordWorkers > 0
                                         ? static_cast<unsigned>(settings.passwordWorkers)
                                         : HashWorkersForMachine(config.hashLimits);
        // Made this early because the PostgreSQL branch needs its workerThreads. The other fields
        // are filled in further down, before the HTTP server is built.
        HttpServerOptions options;
        // Opened before the store and the pool so that both the config and the verifier options
        // can share the one stream.
        std::FILE* errorFile = OpenLog(settings.errorLog, stderr);
        config.errorLog = ErrorLog(errorFile);
        std::unique_ptr<Store> store;
        if (postgres) {
            PgStoreOptions pg;
            // A database call gets as long as a whole request may take.
            pg.callTimeoutMs = static_cast<unsigned>(settings.requestDeadlineMs);
            // A connection for each thread that calls the store: the request and password
            // workers, and a few for the verifier pool and the pruning.
            pg.connections = options.workerThreads + config.maxConcurrentHashes + 4;
            store = std::make_unique<PgStore>(settings.db, pg);
        } else {
            store = std::make_unique<SqliteStore>(settings.db);
        }
        // Every store call is timed for the metrics, whoever makes it.
        Metrics metrics;
        // Wraps the store by reference, so it is declared after the store and destroyed before it.
        // Code below must use shared: a call made straight on *store would not be timed.
        MeteredStore metered(*store, metrics);
        Store& shared = metered;
        // The verifier pool: runs are taken only when a working verifier says which build it
        // checks.
        std::unique_ptr<VerifierPool> pool;
        // An empty setting means the operator named none. Both branches may yield the path "off",
        // which the next test catches.
        const std::filesystem::path verifier = settings.verifier.empty()
                                                   ? DefaultVerifier()
                                                   : std::filesystem::path(settings.verifier);
        if (verifier != "off" && settings.verifiers > 0) {
            std::string why;
            // A verifier that cannot tell its version stops the start, even one that
            // DefaultVerifier found by itself. Running without verification has to be asked for
            // with --verifier off or --verifiers 0.
            const std::optional<std::string> version = VerifierVersion(verifier, &why);
            if (!version) {
                return Fail("the verifier: " + why + " (--verifier off takes no runs)");
            }
            VerifierOptions verify;
            verify.program = verifier;
            verify.workers = static_cast<int>(settings.verifiers);
            verify.cpuSeconds = static_cast<int>(settings.verifyCpuSeconds);
            verify.cpuMsPerGameMinute = static_cast<int>(settings.verifyCpuMsPerGameMinute);
            verify.wallSeconds = static_cast<int>(settings.verifyWallSeconds);
            verify.cpuSecondsPerPlayerHour =
                static_cast<int>(settings.verifyCpuSecondsPerPlayerHour);
            // A sanitizer build's runtime reserves its address space before the replay starts
            // (GRUBTIDE_VERIFY_RESERVED_MB, CMakeLists.txt): on top of the replay's own. 0 is no
            // limit at all.
            verify.memoryBytes = settings.verifyMemoryMb == 0
                                     ? 0
                                     : static_cast<std::int64_t>(settings.verifyMemoryMb +
                                                                 GRUBTIDE_VERIFY_RESERVED_MB)
                                           << 20;
            verify.scratchRoot =
                settings.verifyScratch.empty()
                    ? std::filesystem::temp_directory_path() / "grubtide-verify-scratch"
                    : std::filesystem::path(settings.verifyScratch);
            if (!settings.verifyContent.empty()) {
                verify.extraArgs = {"--content", settings.verifyContent};
            }
            // The verifier's frame limit is taken from the backend's run settings, so the two
            // cannot drift apart.
            verify.maxFrames = config.runs.maxFrames;
            verify.errorLog = errorFile;
            // Tried with the options the workers will use, so a machine that cannot run the
            // verifier is noticed at startup rather than at the first uploaded run. The program,
            // limits, folders and arguments must therefore be set above this line.
            if (const std::string problem = VerifierProblem(verify); !problem.empty()) {
                return Fail("the verifier cannot check runs here: " + problem +
                            " (--verifier off takes no runs)");
            }
            verify.metrics = &metrics;
            // Only built here; the workers start further down, once the backend has its callback
            // to wake them.
            pool = std::make_unique<VerifierPool>(shared, verify);
            // Must be set before the backend is built from this config. With verification off it
            // keeps its default.
            config.runs.acceptedVersion = *version;
            std::fprintf(stderr, "grubtide-server: %lu verifiers of version %s\n",
                         settings.verifiers, version->c_str());
        } else {
            std::fprintf(stderr, "grubtide-server: run verification is off\n");
        }
        // 30 runs an hour for one player become 120 for one address in the next limit, which
        // leaves room for several players behind one address.
        config.runs.perIdentity =
            PerPeriod(static_cast<std::int64_t>(settings.runUploadsPerHour), 3600 * 1000);
        config.runs.perAddress =
            PerPeriod(static_cast<std::int64_t>(settings.runUploadsPerHour) * 4, 3600 * 1000);
        // A site behind a proxy is out of sight: --watch-pages says whether it has them.
        config.runs.watchPages = settings.watchPages.value_or(
            !settings.web.empty() &&
            std::filesystem::is_regular_file(std::filesystem::path(settings.web) / "watch.html"));
        Backend backend(shared, config);
        if (pool != nullptr) {
            // The callback holds a plain pointer to the pool. The pool is declared before the
            // backend and so is destroyed after it, which keeps the pointer valid as long as the
            // backend can call it.
            backend.OnRunUploaded([p = pool.get()] { p->Wake(); });
            pool->Start();
        }
        options.bindAddress = settings.bind;
        options.port = settings.port;
        options.maxConnections = settings.maxConnections;
        // The same deadline that limits a PostgreSQL call above, so one setting governs both.
        options.answerDeadlineMs = static_cast<unsigned>(settings.requestDeadlineMs);
        options.perAddressConnections = settings.connectionsPerAddress;
        options.trustedProxies = SplitList(settings.trustedProxies);
        options.accessLog = OpenLog(settings.accessLog, stdout);
        // One password thread for each hash allowed at once.
        options.passwordWorkerThreads = config.maxConcurrentHashes;
        options.metrics = &metrics;
        if (pool != nullptr) {
            // Evaluated when the metrics ask for it, not now. A store error turns into "no value",
            // so a database that is down does not break the metrics just when they are needed. It
            // is set before the metrics server starts, so its first answer already has it.
            metrics.SetQueueLength([&shared]() -> std::optional<std::int64_t> {
                try {
                    return shared.UnfinishedRuns();
                } catch (const StoreError&) {
                    return std::nullopt;
                }
            });
        }
        std::unique_ptr<MetricsServer> metricsServer = StartMetrics(settings, metrics, shared);
        std::unique_ptr<StaticFiles> site;
        if (!settings.web.empty()) {
            // The options get a plain pointer to this object, so it is declared outside the if and
            // before the HTTP server, which is destroyed first.
            site = std::make_unique<StaticFiles>(settings.web);
            options.staticFiles = site.get();
        }
        std::fprintf(stderr, "grubtide-server: %u password workers\n", config.maxConcurrentHashes);
        // No separate start call follows, so the options must be complete by now. The line printed
        // next asks the server for its port, because with --port 0 the setting does not say which
        // one was picked.
        HttpServer server(backend, options);
        // A connection URI may hold a password: it is not printed.
        std::printf("grubtide-server listening on http://%s:%u (database %s)\n",
                    settings.bind.c_str(), static_cast<unsigned>(server.Port()),
                    postgres ? "on PostgreSQL" : settings.db.c_str());
        if (site != nullptr) {
            std::printf("grubtide-server: serving the files of %s at /\n", site->Root().c_str());
        }
        PrintMetricsLine(settings, metricsServer.get());
        // When stdout is a pipe or a file it is buffered in full, and a script waiting for the
        // address would not see these lines until much later.
        std::fflush(stdout);

        // Pairs each setting's text with its stream, so ReopenLogs can open the same name again
        // and leave alone the entries for "-" and "off".
        const std::vector<std::pair<std::string, std::FILE*>> logs = {
            {settings.accessLog, options.accessLog}, {settings.errorLog, errorFile}};
        int signalNumber = 0;
        while (signalNumber != SIGINT && signalNumber != SIGTERM) {
            // Each second, the sums of repeated error lines whose window has ended.
            const timespec second{1, 0};
            // Returns -1 when the second passes without a signal; that matches none of the three,
            // so the loop just flushes and waits again. A signal that arrives during the work
            // below stays pending for the next call.
            signalNumber = sigtimedwait(&signals, nullptr, &second);
            if (signalNumber == SIGHUP) {
                ReopenLogs(logs, config.errorLog);
                config.errorLog.Write("logs reopened (SIGHUP)");
            }
            // Runs after a stop signal as well, since the loop condition is tested only after this
            // line.
            config.errorLog.Flush();
        }
        std::fprintf(stderr, "grubtide-server: stopping (signal %d)\n", signalNumber);
        // The HTTP server goes first, so no new upload can wake the pool while it is being
        // stopped.
        server.Stop();
        if (pool != nullptr) {
            pool->Stop();
        }
    } catch (const std::exception& error) {
        // Destructors of everything built inside the try block have already run when this message
        // is printed.
        return Fail(error.what());
    }
    // Reached only after SIGINT or SIGTERM ended the loop; the other ways out return through Fail
    // or with the parser's exit code.
    return cli::kExitOk;
}
