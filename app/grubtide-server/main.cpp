// grubtide-server: the game's backend (accounts, records, game service, leaderboards) over
// HTTP + JSON on one SQLite file. Settings come from flags, then the environment, then defaults;
// the secret key comes from the environment or a key file, never from this code.
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "base/SecretFile.h"
#include "server/Backend.h"
#include "server/HttpServer.h"
#include "server/Secrets.h"
#include "server/SqliteStore.h"

namespace {

using namespace grubtide::server;

constexpr const char* kUsage =
    "Usage: grubtide-server [--port N] [--bind ADDR] [--db FILE] [--max-connections N] [--help]\n"
    "\n"
    "  --port N              TCP port; 0 picks a free one (env GRUBTIDE_SERVER_PORT, default "
    "8080)\n"
    "  --bind ADDR           address to listen on (env GRUBTIDE_SERVER_BIND, default 127.0.0.1)\n"
    "  --db FILE             SQLite database file (env GRUBTIDE_SERVER_DB, default grubtide.db)\n"
    "  --max-connections N   connections at once (env GRUBTIDE_SERVER_MAX_CONNECTIONS, default "
    "512)\n"
    "  --help                show this text\n"
    "\n"
    "Environment only:\n"
    "  GRUBTIDE_SERVER_SECRET       secret key text, at least 16 characters; when unset the key\n"
    "                               is read from (or created in) GRUBTIDE_SERVER_SECRET_FILE,\n"
    "                               default <db>.secret, readable by its owner only\n"
    "  GRUBTIDE_SERVER_LEADERBOARDS comma-separated leaderboard ids (default "
    "leaderboard_grubtide_leaderboard)\n"
    "\n"
    "Serve the internet through a reverse proxy with TLS; this server speaks plain HTTP.\n";

struct Settings {
    std::uint16_t port = 8080;
    std::string bind = "127.0.0.1";
    std::string db = "grubtide.db";
    unsigned maxConnections = 512;
};

std::optional<unsigned long> ParseNumber(std::string_view text, unsigned long max) {
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > max) {
        return std::nullopt;
    }
    return value;
}

const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return (value != nullptr && *value != '\0') ? value : nullptr;
}

// Applies one setting; returns an error text or empty.
std::string Apply(Settings& settings, std::string_view name, std::string_view value) {
    if (name == "port") {
        const auto port = ParseNumber(value, 65535);
        if (!port) {
            return "port must be a number from 0 to 65535, not \"" + std::string(value) + "\"";
        }
        settings.port = static_cast<std::uint16_t>(*port);
    } else if (name == "bind") {
        settings.bind = value;
    } else if (name == "db") {
        if (value.empty()) {
            return "database file must not be empty";
        }
        settings.db = value;
    } else if (name == "max-connections") {
        const auto count = ParseNumber(value, 100000);
        if (!count || *count == 0) {
            return "max-connections must be a number from 1 to 100000";
        }
        settings.maxConnections = static_cast<unsigned>(*count);
    }
    return {};
}

std::vector<std::string> SplitList(std::string_view text) {
    std::vector<std::string> items;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        if (!item.empty()) {
            items.emplace_back(item);
        }
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
    }
    return items;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "grubtide-server: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    const std::pair<const char*, const char*> kEnvironment[] = {
        {"port", "GRUBTIDE_SERVER_PORT"},
        {"bind", "GRUBTIDE_SERVER_BIND"},
        {"db", "GRUBTIDE_SERVER_DB"},
        {"max-connections", "GRUBTIDE_SERVER_MAX_CONNECTIONS"}};
    for (const auto& [name, variable] : kEnvironment) {
        if (const char* value = Env(variable)) {
            if (std::string error = Apply(settings, name, value); !error.empty()) {
                return Fail(std::string(variable) + ": " + error);
            }
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--port" || arg == "--bind" || arg == "--db" || arg == "--max-connections") {
            if (i + 1 >= argc) {
                return Fail(std::string(arg) + " needs a value\n" + kUsage);
            }
            if (std::string error = Apply(settings, arg.substr(2), argv[++i]); !error.empty()) {
                return Fail(error);
            }
            continue;
        }
        return Fail("unknown argument \"" + std::string(arg) + "\"\n" + kUsage);
    }

    // Signals are taken by sigwait below; block them before any thread starts so none of the
    // server's threads is interrupted by them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    try {
        BackendConfig config;
        if (const char* secret = Env("GRUBTIDE_SERVER_SECRET")) {
            config.secretKey = DeriveSecretKey(secret);
        } else {
            const char* file = Env("GRUBTIDE_SERVER_SECRET_FILE");
            const std::string path = file != nullptr ? file : settings.db + ".secret";
            config.secretKey = DeriveSecretKey(base::LoadOrCreateSecretFile(path));
            std::fprintf(stderr, "grubtide-server: secret key from %s\n", path.c_str());
        }
        if (const char* boards = Env("GRUBTIDE_SERVER_LEADERBOARDS")) {
            config.leaderboardIds = SplitList(boards);
            if (config.leaderboardIds.empty()) {
                return Fail("GRUBTIDE_SERVER_LEADERBOARDS names no leaderboard");
            }
        }
        SqliteStore store(settings.db);
        Backend backend(store, config);
        HttpServerOptions options;
        options.bindAddress = settings.bind;
        options.port = settings.port;
        options.maxConnections = settings.maxConnections;
        options.passwordWorkerThreads = config.maxConcurrentHashes;
        HttpServer server(backend, options);
        std::printf("grubtide-server listening on http://%s:%u (database %s)\n",
                    settings.bind.c_str(), static_cast<unsigned>(server.Port()),
                    settings.db.c_str());
        std::fflush(stdout);

        int signalNumber = 0;
        sigwait(&stopSignals, &signalNumber);
        std::fprintf(stderr, "grubtide-server: stopping (signal %d)\n", signalNumber);
        server.Stop();
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
    return 0;
}
