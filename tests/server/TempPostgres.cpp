#include "TempPostgres.h"

#include <libpq-fe.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace grubtide::testing {

namespace {

// The binaries of the newest PostgreSQL Debian installed.
std::filesystem::path BinFolder() {
    std::filesystem::path newest;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ignored)) {
        if (std::filesystem::exists(entry.path() / "bin" / "initdb") &&
            entry.path().filename().string() > newest.parent_path().filename().string()) {
            newest = entry.path() / "bin";
        }
    }
    if (newest.empty()) {
        throw std::runtime_error(
            "PostgreSQL's server is not installed (no /usr/lib/postgresql/*/bin/initdb); "
            "scripts/install-deps installs it");
    }
    return newest;
}

// Runs a PostgreSQL tool as the postgres user when we are root (it refuses to run as root).
void Tool(const std::string& tool, const std::string& arguments, const std::filesystem::path& log) {
    const std::string as = geteuid() == 0 ? "runuser -u postgres -- " : "";
    const std::string command =
        as + (BinFolder() / tool).string() + " " + arguments + " >>" + log.string() + " 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::ifstream text(log);
        std::stringstream all;
        all << text.rdbuf();
        throw std::runtime_error("PostgreSQL test server: " + tool + " failed:\n" + all.str());
    }
}

void Admin(const std::string& conninfo, const std::string& sql) {
    PGconn* connection = PQconnectdb(conninfo.c_str());
    if (PQstatus(connection) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(connection);
        PQfinish(connection);
        throw std::runtime_error("PostgreSQL test server: " + message);
    }
    PGresult* result = PQexec(connection, sql.c_str());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    const std::string message = PQerrorMessage(connection);
    PQclear(result);
    PQfinish(connection);
    if (!ok) {
        throw std::runtime_error("PostgreSQL test server: " + message);
    }
}

}  // namespace

TempPostgres& TempPostgres::Shared() {
    static TempPostgres* shared = [] {
        if (const char* file = std::getenv("GRUBTIDE_TEST_POSTGRES_FILE")) {
            std::ifstream named(file);
            std::string folder;
            if (named && std::getline(named, folder) && !folder.empty()) {
                return new TempPostgres(folder, false);
            }
        }
        char pattern[] = "/tmp/grubtide-pg.XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            throw std::runtime_error("PostgreSQL test server: cannot make a temporary folder");
        }
        auto* server = new TempPostgres(pattern, true);
        std::atexit([] { delete shared; });
        return server;
    }();
    return *shared;
}

std::unique_ptr<TempPostgres> TempPostgres::Private() {
    char pattern[] = "/tmp/grubtide-pg.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("PostgreSQL test server: cannot make a temporary folder");
    }
    return std::unique_ptr<TempPostgres>(new TempPostgres(pattern, true));
}

TempPostgres::TempPostgres(std::filesystem::path folder, bool owned)
    : folder_(std::move(folder)), owned_(owned) {
    if (!owned_) {
        return;
    }
    if (geteuid() == 0 && std::system(("chown postgres: " + folder_.string()).c_str()) != 0) {
        throw std::runtime_error("PostgreSQL test server: cannot hand the folder to postgres");
    }
    Tool("initdb",
         "-D " + (folder_ / "data").string() + " -A trust -U postgres -E UTF8 --locale=C --no-sync",
         folder_ / "setup.log");
    Start();
}

TempPostgres::~TempPostgres() {
    if (!owned_) {
        return;
    }
    try {
        Resume();  // a stopped process would not hear pg_ctl
        Tool("pg_ctl", "-D " + (folder_ / "data").string() + " -m immediate -w stop",
             folder_ / "setup.log");
    } catch (const std::exception&) {
        // Already down; the folder goes all the same.
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void TempPostgres::Start() {
    // Only a Unix socket in our folder: nothing listens on the network.
    const std::string arguments = "-D " + (folder_ / "data").string() + " -l " +
                                  (folder_ / "server.log").string() + " -o \"-k " +
                                  folder_.string() +
                                  " -c listen_addresses='' -c max_connections=200\"" + " -w start";
    try {
        Tool("pg_ctl", arguments, folder_ / "setup.log");
    } catch (const std::runtime_error& failure) {
        // The reason is in the server's own log, not pg_ctl's.
        std::ifstream text(folder_ / "server.log");
        std::stringstream all;
        all << text.rdbuf();
        throw std::runtime_error(failure.what() + std::string("\nserver.log:\n") + all.str());
    }
}

// The postmaster and every process it started (backends, writer, checkpointer, ...). The
// postmaster is stopped (SIGSTOP) first, so it forks no backend between this look at its
// children and what the caller does to them: one left out of a kill keeps the shared memory
// attached, and the next start refuses to run beside it. Callers kill or continue it.
std::vector<pid_t> TempPostgres::Processes() const {
    std::ifstream pidFile(folder_ / "data" / "postmaster.pid");
    pid_t pid = 0;
    pidFile >> pid;
    if (pid <= 0) {
        throw std::runtime_error("PostgreSQL test server: no postmaster.pid");
    }
    kill(pid, SIGSTOP);
    std::vector<pid_t> processes{pid};
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) {
            continue;
        }
        // "pid (name) state ppid ...": the name may hold spaces, so read after its ')'.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == pid) {
            processes.push_back(std::stoi(entry.path().filename().string()));
        }
    }
    return processes;
}

void TempPostgres::Kill() {
    const std::vector<pid_t> victims = Processes();
    for (const pid_t victim : victims) {
        kill(victim, SIGKILL);
    }
    for (const pid_t victim : victims) {
        for (int i = 0; i < 250 && kill(victim, 0) == 0; ++i) {
            usleep(20000);
        }
    }
}

void TempPostgres::Pause() {
    for (const pid_t process : Processes()) {
        kill(process, SIGSTOP);
    }
}

void TempPostgres::Resume() {
    for (const pid_t process : Processes()) {
        kill(process, SIGCONT);
    }
}

std::string TempPostgres::Conninfo() const {
    return "host=" + folder_.string() + " user=postgres dbname=postgres connect_timeout=5";
}

std::string TempPostgres::FreshSchemaUri() {
    const std::string conninfo = FreshSchema();
    const std::string schema = conninfo.substr(conninfo.rfind('=') + 1, std::string::npos);
    std::string uri = "postgresql:///postgres?user=postgres&host=";
    for (const char c : folder_.string()) {
        if (c == '/') {
            uri += "%2F";
        } else {
            uri += c;
        }
    }
    uri.append("&options=-csearch_path%3D").append(schema.substr(0, schema.size() - 1));
    return uri;
}

std::string TempPostgres::FreshSchema() {
    static std::mt19937_64 random(std::random_device{}());
    std::string schema(1, 't');  // append: GCC 12 warns falsely on "t" + std::to_string
    schema.append(std::to_string(random()));
    Admin(Conninfo(), "CREATE SCHEMA " + schema);
    return Conninfo() + " options='-csearch_path=" + schema + "'";
}

}  // namespace grubtide::testing
