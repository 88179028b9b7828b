// What one process has done, in Prometheus' text format (version 0.0.4), for an operator's
// Prometheus to scrape from the metrics port (MetricsServer.h):
//   - requests answered, by route and status, and their latency by route (from the whole
//     request in to its answer written out);
//   - connections open and accepted;
//   - refusals by reason (a rate limit, a full queue, the connection limit, a deadline, the
//     store, a malformed request), whatever layer refused;
//   - store calls' latency and errors, by operation;
//   - the verifier queue: runs waiting or being checked (asked of the store at each scrape),
//     how long a run waited from its upload to a verifier's claim, and the processor time of
//     each check, by how it ended.
// Routes are a fixed list of templates (RouteLabel), never a client's path, so a scan of
// random paths cannot grow the output.
//
// Thread-safe: every call takes one short lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace grubtide::server {

// The route template of a request target ("/v1/db/users/ann/k" -> "/v1/db/*"); "other" for a
// path no route answers, "static" for the files of --web.
[[nodiscard]] std::string_view RouteLabel(std::string_view target, bool staticFiles);

class Metrics {
public:
    Metrics();
    ~Metrics();
    Metrics(const Metrics&) = delete;
    Metrics& operator=(const Metrics&) = delete;

    // The HTTP layer. `route` comes from RouteLabel; `seconds` is the request's latency.
    void Answered(std::string_view route, int status, double seconds);
    void ConnectionOpened();
    void ConnectionClosed();
    // `reason` is one of a fixed set of static texts (see the callers).
    void Refused(std::string_view reason);

    // One store call: its operation (the Store method), its time, whether it threw StoreError.
    void StoreCall(std::string_view operation, double seconds, bool failed);

    // Verification: a run claimed after waiting `waitedSeconds` since its upload; a check ended
    // (`outcome` "accepted", "refused", "cut-off", "crashed", "failed") using `cpuSeconds`.
    void RunClaimed(double waitedSeconds);
    void RunChecked(std::string_view outcome, double cpuSeconds);
    // Asked at each scrape for the runs waiting or being checked; nullopt (the store does not
    // answer) leaves the value out of that scrape.
    void SetQueueLength(std::function<std::optional<std::int64_t>()> length);

    // The whole text, families in a fixed order, label sets sorted.
    [[nodiscard]] std::string Render() const;

private:
    struct Histogram {
        std::span<const double> bounds;
        std::vector<std::uint64_t> counts;  // per bound, not cumulative; the last is +Inf
        double sum = 0;
        std::uint64_t count = 0;
        void Observe(double value);
    };
    using Labels = std::vector<std::pair<std::string, std::string>>;

    mutable std::mutex mutex_;
    std::map<Labels, std::uint64_t> requests_;
    std::map<Labels, Histogram> requestSeconds_;
    std::int64_t connectionsOpen_ = 0;
    std::uint64_t connectionsAccepted_ = 0;
    std::map<Labels, std::uint64_t> refusals_;
    std::map<Labels, Histogram> storeSeconds_;
    std::map<Labels, std::uint64_t> storeErrors_;
    Histogram queueWait_;
    std::map<Labels, Histogram> checkCpu_;
    std::function<std::optional<std::int64_t>()> queueLength_;
};

}  // namespace grubtide::server
