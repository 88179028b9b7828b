/*
 * Collects counters, gauges and histograms in memory and writes them out in the Prometheus text
 * format. The recording methods take one mutex, update a map entry keyed by its labels and return;
 * Render takes the same mutex to print it all. Histograms hold separate bucket counts while
 * recording and are summed up only when printed. RouteLabel maps request paths to a fixed set of
 * names, so that arbitrary paths do not each create a series.
 */
#include "Metrics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace grubtide::server {

namespace {

// Seconds. Requests and store calls take well under a millisecond on a quiet machine and up to
// the request deadline (2 s) when something hangs.
constexpr std::array<double, 14> kLatencyBounds = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                   0.1,    0.25,  0.5,    1,     2.5,  5,     10};
// A run waits from seconds (an idle pool) to an hour (a player over budget).
constexpr std::array<double, 11> kWaitBounds = {0.1, 0.5, 1, 2.5, 5, 10, 30, 60, 300, 900, 3600};
// A check uses 0.1 s (a short game) to a couple of minutes (a two-hour game at its limit).
constexpr std::array<double, 10> kCpuBounds = {0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60, 120};

struct RoutePrefix {
    std::string_view prefix;  // a path equal to it, or below it when it ends in '/'
    std::string_view label;
};
// Order does not matter, as RouteLabel looks at the whole table. A route missing here is counted
// under "static" or "other".
constexpr RoutePrefix kRoutes[] = {
    {"/v1/accounts", "/v1/accounts"},
    {"/v1/accounts/signin", "/v1/accounts/signin"},
    {"/v1/accounts/signin/game-code", "/v1/accounts/signin/game-code"},
    {"/v1/accounts/signout", "/v1/accounts/signout"},
    {"/v1/accounts/me", "/v1/accounts/me"},
    {"/v1/devices/session", "/v1/devices/session"},
    {"/v1/games/players/session", "/v1/games/players/session"},
    {"/v1/games/access-codes", "/v1/games/access-codes"},
    {"/v1/games/leaderboards/", "/v1/games/leaderboards/*/scores"},
    {"/v1/db/", "/v1/db/*"},
    {"/v1/runs", "/v1/runs"},
    {"/v1/runs/", "/v1/runs/*"},
    {"/v1/runs/tickets", "/v1/runs/tickets"},
    {"/v1/boards/", "/v1/boards/*"},
    {"/healthz", "/healthz"},
    {"/readyz", "/readyz"},
    {"/leaderboard", "/leaderboard"},
    {"/leaderboard.json", "/leaderboard"},
    {"/leaderboard/", "/leaderboard/*"},
};

// Nine significant digits keep bounds readable: 0.1 prints as "0.1", not as its long binary
// expansion. Infinity is handled apart because printf would write "inf" where the format's usual
// spelling is "+Inf".
std::string Number(double value) {
    if (std::isinf(value)) {
        return value > 0 ? "+Inf" : "-Inf";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// A label value as the text format quotes it: backslash, double quote and line feed escaped.
std::string Quoted(std::string_view value) {
    std::string out = "\"";
    for (const char c : value) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out + '"';
}

// Gives {route="/healthz",le="0.5"} for one label plus the extra pair, and an empty text when
// there are no labels, so the metric name then stands bare.
template <typename LabelList>
std::string LabelText(const LabelList& labels, std::string_view extraName = {},
                      std::string_view extraValue = {}) {
    std::string out;
    for (const auto& [name, value] : labels) {
        // An empty `out` marks the first pair, which opens the brace; later ones get a comma.
        out += out.empty() ? "{" : ",";
        out.append(name).append("=").append(Quoted(value));
    }
    if (!extraName.empty()) {
        out += out.empty() ? "{" : ",";
        out.append(extraName).append("=").append(Quoted(extraValue));
    }
    return out.empty() ? out : out + "}";
}

// Must be written once per metric, before its samples. `help` is not escaped, so it must hold no
// line feed or backslash.
void Head(std::string& out, std::string_view name, std::string_view type, std::string_view help) {
    out.append("# HELP ").append(name).append(" ").append(help).append("\n");
    out.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

template <typename Map>
void Counters(std::string& out, std::string_view name, std::string_view help, const Map& values) {
    Head(out, name, "counter", help);
    for (const auto& [labels, value] : values) {
        out.append(name).append(LabelText(labels)).append(" ").append(std::to_string(value));
        out += '\n';
    }
}

}  // namespace

// The result points into the static table or at a literal, never into `target`, so it may outlive
// the request.
std::string_view RouteLabel(std::string_view target, bool staticFiles) {
    // Without a '?' find gives npos, and substr then keeps the whole target.
    const std::string_view path = target.substr(0, target.find('?'));
    std::string_view label;
    for (const RoutePrefix& route : kRoutes) {
        // The longest match wins: "/v1/accounts/signin" before "/v1/accounts".
        const bool matches = route.prefix.ends_with('/') ? path.starts_with(route.prefix) &&
                                                               path.size() > route.prefix.size()
                                                         : path == route.prefix;
        // "/v1/runs/tickets" matches both "/v1/runs/" (label of 10 characters) and its own entry
        // (16), and the longer label is kept wherever it stands in the table.
        if (matches && route.label.size() >= label.size()) {
            label = route.label;
        }
    }
    if (!label.empty()) {
        return label;
    }
    return staticFiles && !path.starts_with("/v1") ? "static" : "other";
}

void Metrics::Histogram::Observe(double value) {
    // Finds the first bound not below the value, so a value equal to a bound belongs to that
    // bucket, as "le" demands. With the latency bounds 0.003 goes to index 3 (0.005), and 12 to
    // index 14, the extra slot past the last bound.
    const auto bound = std::lower_bound(bounds.begin(), bounds.end(), value);
    ++counts[static_cast<std::size_t>(bound - bounds.begin())];
    sum += value;
    ++count;
}

// Every histogram needs one more count than it has bounds, for values above the last; Observe
// would otherwise write past the end. This one has no labels, so it exists from the start.
Metrics::Metrics() : queueWait_{kWaitBounds, std::vector<std::uint64_t>(kWaitBounds.size() + 1)} {}

Metrics::~Metrics() = default;

void Metrics::Answered(std::string_view route, int status, double seconds) {
    const std::lock_guard lock(mutex_);
    ++requests_[{{"route", std::string(route)}, {"status", std::to_string(status)}}];
    // try_emplace leaves an existing histogram alone; the empty one passed in is used only for a
    // route's first answer.
    auto [histogram, added] = requestSeconds_.try_emplace(
        {{"route", std::string(route)}},
        Histogram{kLatencyBounds, std::vector<std::uint64_t>(kLatencyBounds.size() + 1)});
    histogram->second.Observe(seconds);
}

void Metrics::ConnectionOpened() {
    const std::lock_guard lock(mutex_);
    ++connectionsOpen_;
    ++connectionsAccepted_;
}

void Metrics::ConnectionClosed() {
    const std::lock_guard lock(mutex_);
    // Must pair with one earlier ConnectionOpened, or the gauge drifts. The accepted total is left
    // alone, as a counter may only grow.
    --connectionsOpen_;
}

void Metrics::Refused(std::string_view reason) {
    const std::lock_guard lock(mutex_);
    ++refusals_[{{"reason", std::string(reason)}}];
}

// A failed call goes into the duration histogram too, so errors divided by that histogram's count
// give the failure rate.
void Metrics::StoreCall(std::string_view operation, double seconds, bool failed) {
    const std::lock_guard lock(mutex_);
    Labels labels = {{"operation", std::string(operation)}};
    auto [histogram, added] = storeSeconds_.try_emplace(
        labels, Histogram{kLatencyBounds, std::vector<std::uint64_t>(kLatencyBounds.size() + 1)});
    histogram->second.Observe(seconds);
    if (failed) {
        ++storeErrors_[labels];
    }
}

void Metrics::RunClaimed(double waitedSeconds) {
    const std::lock_guard lock(mutex_);
    // A negative wait, as a clock set back could give, counts as 0; otherwise it would lower the
    // sum.
    queueWait_.Observe(std::max(0.0, waitedSeconds));
}

void Metrics::RunChecked(std::string_view outcome, double cpuSeconds) {
    const std::lock_guard lock(mutex_);
    auto [histogram, added] = checkCpu_.try_emplace(
        {{"outcome", std::string(outcome)}},
        Histogram{kCpuBounds, std::vector<std::uint64_t>(kCpuBounds.size() + 1)});
    histogram->second.Observe(cpuSeconds);
}

// Replaces an earlier callback; an empty function removes the gauge from the output. Render runs
// the callback on its own thread without the lock, so it must cope with parallel calls.
void Metrics::SetQueueLength(std::function<std::optional<std::int64_t>()> length) {
    const std::lock_guard lock(mutex_);
    queueLength_ = std::move(length);
}

namespace {

template <typename Map>
void Histograms(std::string& out, std::string_view name, std::string_view help, const Map& values) {
    Head(out, name, "histogram", help);
    for (const auto& [labels, histogram] : values) {
        // Buckets are printed cumulatively: counts of 2, 1, 0, 1 become 2, 3, 3, 4. The last line,
        // for "+Inf", therefore equals the _count line.
        std::uint64_t cumulative = 0;
        for (std::size_t i = 0; i < histogram.counts.size(); ++i) {
            cumulative += histogram.counts[i];
            const double bound = i < histogram.bounds.size() ? histogram.bounds[i] : INFINITY;
            out.append(name).append("_bucket").append(LabelText(labels, "le", Number(bound)));
            out.append(" ").append(std::to_string(cumulative)).append("\n");
        }
        out.append(name).append("_sum").append(LabelText(labels)).append(" ");
        out.append(Number(histogram.sum)).append("\n");
        out.append(name).append("_count").append(LabelText(labels)).append(" ");
        out.append(std::to_string(histogram.count)).append("\n");
    }
}

}  // namespace

std::string Metrics::Render() const {
    std::function<std::optional<std::int64_t>()> queueLength;
    {
        // Copies the callback under the lock, so SetQueueLength may replace it while the copy
        // runs. Calling it in here would make StoreCall lock the same mutex again on this thread.
        const std::lock_guard lock(mutex_);
        queueLength = queueLength_;
    }
    // Asked outside the lock: it calls the store, which reports its own calls here.
    const std::optional<std::int64_t> queued = queueLength ? queueLength() : std::nullopt;

    // Held until the text is complete, so all recorded figures belong to one moment; recording
    // threads wait meanwhile.
    const std::lock_guard lock(mutex_);
    std::string out;
    Counters(out, "grubtide_http_requests_total", "Requests answered, by route and status.",
             requests_);
    Histograms(out, "grubtide_http_request_duration_seconds",
               "From a request's last byte in to its answer, by route.", requestSeconds_);
    Head(out, "grubtide_http_connections", "gauge", "Client connections open now.");
    out.append("grubtide_http_connections ").append(std::to_string(connectionsOpen_)) += '\n';
    Head(out, "grubtide_http_connections_accepted_total", "counter",
         "Client connections accepted.");
    out.append("grubtide_http_connections_accepted_total ")
        .append(std::to_string(connectionsAccepted_)) += '\n';
    Counters(out, "grubtide_refusals_total",
             "Requests and connections refused by a limit, a deadline, the store or as malformed, "
             "by reason.",
             refusals_);
    Histograms(out, "grubtide_store_call_duration_seconds", "Store calls, by operation.",
               storeSeconds_);
    Counters(out, "grubtide_store_errors_total",
             "Store calls that failed (the database unreachable, busy or not answering), by "
             "operation.",
             storeErrors_);
    if (queueLength) {
        Head(out, "grubtide_verify_queue_runs", "gauge",
             "Runs waiting to be checked or being checked, of every process on the store.");
        // When the length could not be had, the heading stands without a sample, since a 0 would
        // claim an empty queue.
        if (queued) {
            out.append("grubtide_verify_queue_runs ").append(std::to_string(*queued)) += '\n';
        }
    }
    // Wrapped in a map with one empty label set to fit Histograms; its lines carry no label but
    // "le".
    Histograms(out, "grubtide_verify_queue_wait_seconds",
               "From a run's upload to its claim by a verifier of this process.",
               std::map<Labels, Histogram>{{{}, queueWait_}});
    Histograms(out, "grubtide_verify_cpu_seconds",
               "Processor time of each check by this process's verifiers, by how it ended.",
               checkCpu_);
    return out;
}

}  // namespace grubtide::server
