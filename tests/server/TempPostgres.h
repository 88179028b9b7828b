// A PostgreSQL server of the tests' own: initdb into a temporary folder, listening only on a
// Unix socket in that folder, stopped and removed at the end. As root, initdb and pg_ctl run as
// the postgres user (runuser), which owns the folder.
//
// Under CTest one server serves the whole run: the fixture script postgres-fixture starts it
// and names its folder in the file GRUBTIDE_TEST_POSTGRES_FILE points to. A test binary run by
// hand starts its own on first use and stops it when the process exits.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace grubtide::testing {

class TempPostgres {
public:
    // The server for this process (started on first use). Throws std::runtime_error with the
    // server's log when it cannot be started.
    static TempPostgres& Shared();

    // A server of the caller's own (for tests that kill it), stopped when destroyed.
    [[nodiscard]] static std::unique_ptr<TempPostgres> Private();

    // A connection string on a schema of its own, made empty for the caller, so tests sharing
    // the server do not see each other's tables.
    [[nodiscard]] std::string FreshSchema();
    // The same as a postgresql:// URI, as grubtide-server --db takes it.
    [[nodiscard]] std::string FreshSchemaUri();

    // SIGKILL to the server and all its processes, as a crash would stop them; Start() then
    // recovers from the write-ahead log.
    void Kill();
    void Start();
    // SIGSTOP and SIGCONT to all of them: a database that hangs, as a stalled disk or a
    // network partition makes it, and wakes again. A paused server is resumed before it stops.
    void Pause();
    void Resume();

    ~TempPostgres();
    TempPostgres(const TempPostgres&) = delete;
    TempPostgres& operator=(const TempPostgres&) = delete;

private:
    TempPostgres(std::filesystem::path folder, bool owned);

    [[nodiscard]] std::string Conninfo() const;
    // Stops the postmaster first, so the list is whole (see the .cpp).
    [[nodiscard]] std::vector<pid_t> Processes() const;

    std::filesystem::path folder_;
    bool owned_ = false;  // started (and so stopped) by this process
};

}  // namespace grubtide::testing
