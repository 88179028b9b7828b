// A durable queue of posts to the server: score posts today, uploads of played runs later.
//
// The entries live in one file in the preference folder, rewritten whole on every change
// through a temporary file that is synced and renamed over the old one (and the folder
// synced), so a quit or a kill at any moment keeps every entry Push acknowledged. An entry
// leaves the file only once the server has taken it or refused it; one that was taken just
// before a kill, before the file could say so, is sent once more at the next start, so a
// kind's server side must take a repeat calmly (a best score does; a run upload carries its
// entry's `key` for that).
//
// Each entry has a kind, which names the handlers that deliver it (Register), and a lane (the
// account it belongs to). Entries of one kind and lane form a queue: they go out in the order
// they were pushed, one at a time overall; a queue that waits for a retry after a failure holds
// back only its own entries (a run upload never holds back a score post), and a lane that
// waits for its account to sign in again holds back only that account's. Failures are retried after
// 1, 2, 4, ... seconds, at most 5 minutes apart, until the server takes or refuses the entry; the
// count of tries is kept in the file, the waiting time is not: a new start tries every entry at
// once.
//
// Threads: everything here runs on one thread (the game's main thread), except that a
// sender may call its `done` on any thread and Wake may be called from any thread. Pump is the
// only place where deliveries start and where their outcomes are applied.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace grubtide::services {

struct OutboxEntry {
    std::uint64_t id = 0;  // increases in the order entries were pushed
    std::string key;       // random, unique: lets a server tell a repeat from a new post
    std::string kind;      // "score", ...
    std::string lane;      // "" or, say, the uid of the account the post belongs to
    nlohmann::ordered_json payload;
    std::int64_t attempts = 0;  // failed tries so far, across runs
};

// How one try to deliver an entry ended.
struct OutboxDelivery {
    enum class Outcome {
        kSent,     // the server took it: the entry goes
        kRefused,  // the server refused it for good (a 4xx): the entry goes
        kFailed,   // no answer, or one that may change: tried again later
        kHeld,     // cannot be sent now (its account is not signed in): tried again on Wake
        kCutOff,   // the game is closing: left for the next start
    };
    Outcome outcome = Outcome::kFailed;
    std::string why;  // for every outcome but kSent
};

// The handlers of one kind. `send` starts a delivery and calls `done` once, from any thread;
// the others hear the outcome on the pumping thread (each optional).
struct OutboxKind {
    std::function<void(const OutboxEntry&, std::function<void(OutboxDelivery)> done)> send;
    std::function<void(const OutboxEntry&)> sent;
    std::function<void(const OutboxEntry&, const std::string& why)> refused;
    std::function<void(const OutboxEntry&, const std::string& why, std::chrono::seconds retryIn)>
        failed;
    std::function<void(const OutboxEntry&, const std::string& why)> held;
    std::function<void(const OutboxEntry&, const std::string& why)> cutOff;
};

class Outbox {
public:
    static constexpr std::size_t kMaxEntries = 1000;  // past it, the oldest entry makes room
    static constexpr std::chrono::seconds kMaxRetryDelay{300};

    // Opens the queue kept in `file` (its folder must exist). A missing file is an empty
    // queue. A file that cannot be read or is damaged is kept beside it as "<file>.damaged"
    // and the queue starts empty; `*problem` then says what happened (else it is cleared).
    [[nodiscard]] static std::unique_ptr<Outbox> Open(std::filesystem::path file,
                                                      std::string* problem);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Entries of a kind without handlers stay queued, untouched, until a kind registers.
    void Register(std::string kind, OutboxKind handlers);
    // Problems with the file after Open (a write that failed, an entry dropped for room).
    void OnTrouble(std::function<void(const std::string& problem)> report);

    // Adds an entry at the end; true once it is in the file. False with *error (and nothing
    // added) when the file cannot be written.
    [[nodiscard]] bool Push(std::string kind, std::string lane, nlohmann::ordered_json payload,
                            std::string* error);

    // Applies the outcome of the delivery that finished, if any, then starts the next entry
    // that is due, if none is in flight. `nowSeconds` is the run's clock, only ever compared
    // with itself (the game passes its unscaled time, so headless runs replay exactly).
    void Pump(double nowSeconds);
    // Lanes held back for their account try again at the next Pump. Any thread.
    void Wake();
    // Waits for the delivery in flight, if any, for up to `timeout`, and applies its outcome;
    // true when none is in flight any more. Starts nothing. For quitting.
    [[nodiscard]] bool Settle(std::chrono::milliseconds timeout);
    // Starts nothing from now on; a delivery in flight still ends and is applied by Settle.
    void Close();

    [[nodiscard]] bool Busy() const;
    [[nodiscard]] std::vector<OutboxEntry> Entries() const;
    [[nodiscard]] const std::filesystem::path& File() const { return file_; }

    // The delay before the next try after `attempts` failed tries (1 s, 2 s, 4 s, ... 5 min).
    [[nodiscard]] static std::chrono::seconds RetryDelay(std::int64_t attempts);

private:
    explicit Outbox(std::filesystem::path file);

    struct Finished {
        std::uint64_t id = 0;
        OutboxDelivery delivery;
    };
    [[nodiscard]] bool Save(const std::deque<OutboxEntry>& entries, std::uint64_t next,
                            std::string* error) const;
    void Apply(const Finished& finished, double nowSeconds);
    void Trouble(const std::string& problem) const;

    const std::filesystem::path file_;
    std::deque<OutboxEntry> entries_;
    std::uint64_t nextId_ = 1;
    std::map<std::string, OutboxKind> kinds_;
    std::map<std::string, double> queueReadyAt_;  // a queue (kind and lane) waits until then
    std::map<std::string, bool> laneHeld_;        // waits for Wake
    std::function<void(const std::string&)> trouble_;
    std::optional<std::uint64_t> inFlight_;
    double lastNow_ = 0.0;
    bool closed_ = false;

    // Shared with the senders' threads.
    struct Shared {
        std::mutex mutex;
        std::condition_variable finished;
        std::optional<Finished> done;
        bool wake = false;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace grubtide::services
