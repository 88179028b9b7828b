// The cloud database: a tree of values addressed by child paths. Each signed-in session may
// read and write only its own record, "users/<its id>"; anything else fails with
// "Permission denied".
//
// Threads: every operation returns at once and completes on the database's worker thread,
// where its completion handler runs, in the order the operations were started. Any thread may
// start operations and make references.
//
// Lifetime: create with Create(). References and queued operations keep the database alive,
// so a completion handler always runs, also after the caller dropped its references. Call
// Shutdown() before the program ends; operations started after it get a cancelled status at
// once, on the calling thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "CredentialSource.h"
#include "DataSnapshot.h"
#include "ServiceCall.h"
#include "Status.h"
#include "Transport.h"
#include "Value.h"
#include "base/WorkerQueue.h"

namespace grubtide::services {

class CloudDatabase;

struct MaxResult {
    bool changed = false;     // true when the stored value was raised
    std::int64_t stored = 0;  // the value stored after the operation
};

// A path in the database; cheap to copy. A default-made reference belongs to no database and
// its operations fail with "Database is not available".
class DatabaseReference {
public:
    using StatusCallback = std::function<void(const Status&)>;

    DatabaseReference() = default;

    // The reference `path` below this one; "a/b" goes two levels down. Keys are not checked
    // here: the server refuses bad ones (empty, ".", "..", "/", control characters, too long).
    [[nodiscard]] DatabaseReference Child(std::string_view path) const;
    // The last key; empty for the root.
    [[nodiscard]] std::string Key() const;
    // Keys joined with "/".
    [[nodiscard]] std::string Path() const;

    // Replaces the node with `value` (a map replaces all children); null removes the node.
    void SetValue(Value value, StatusCallback done = {}) const;
    // Sets each listed child and leaves the others as they are.
    void UpdateChildren(Value::Map children, StatusCallback done = {}) const;
    // Stores `value` unless an integer at least as large is stored, atomically on the server:
    // a high score never goes down. Fails when a non-integer is stored there.
    void SetMax(std::int64_t value, std::function<void(const Result<MaxResult>&)> done = {}) const;
    // Stores `value` only when nothing is stored; the result says whether it did.
    void CreateIfAbsent(Value value, std::function<void(const Result<bool>&)> done = {}) const;
    // Reads the node once.
    void GetValueOnce(std::function<void(const Result<DataSnapshot>&)> done) const;

private:
    friend class CloudDatabase;
    DatabaseReference(std::shared_ptr<CloudDatabase> database, std::vector<std::string> path);

    void Send(std::string method, nlohmann::ordered_json body,
              std::function<void(const CallOutcome&)> finish) const;

    std::shared_ptr<CloudDatabase> database_;
    std::vector<std::string> path_;
};

class CloudDatabase final : public std::enable_shared_from_this<CloudDatabase> {
public:
    // `credentials` are asked in order for a session owning the record an operation touches
    // (typically the account service, then the device session).
    [[nodiscard]] static std::shared_ptr<CloudDatabase> Create(
        std::shared_ptr<Transport> transport,
        std::vector<std::shared_ptr<CredentialSource>> credentials);
    ~CloudDatabase();
    CloudDatabase(const CloudDatabase&) = delete;
    CloudDatabase& operator=(const CloudDatabase&) = delete;

    [[nodiscard]] DatabaseReference RootReference();

    // Finishes queued operations and refuses new ones; waits unless called on the worker thread.
    void Shutdown();
    // Waits until every operation started so far has completed (its handler has run), or until
    // the timeout; true when none is left. Main thread (never the service's own worker).
    [[nodiscard]] bool WaitIdle(std::chrono::milliseconds timeout) const {
        return worker_.WaitIdle(timeout);
    }

private:
    friend class DatabaseReference;
    CloudDatabase(std::shared_ptr<Transport> transport,
                  std::vector<std::shared_ptr<CredentialSource>> credentials);

    // Runs on the worker: finds a token for `path`, sends, and retries once with a new token
    // when the server rejected a device session's expired one.
    [[nodiscard]] CallOutcome Execute(const std::vector<std::string>& path,
                                      const std::string& method,
                                      const nlohmann::ordered_json& body);

    std::shared_ptr<Transport> transport_;
    std::vector<std::shared_ptr<CredentialSource>> credentials_;
    base::WorkerQueue worker_;  // last: shut down before the members its tasks use
};

}  // namespace grubtide::services
