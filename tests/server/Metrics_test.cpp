// The metrics port of a real grubtide-server: Prometheus text that Debian's promtool accepts,
// counting what the process did (answers by route and status, refusals by reason, store calls
// and their failures), and readiness that follows the store.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>

#include "ServerProcess.h"
#include "TempPostgres.h"
#include "TestServer.h"
#include "server/Metrics.h"

namespace grubtide::server {
namespace {

using testing::HttpCall;
using testing::ServerProcess;

// The expectations are non-fatal, so a scrape with a wrong status or type still returns its body
// for the caller's own checks to report on.
std::string Scrape(std::uint16_t metricsPort) {
    const testing::HttpReply reply = HttpCall(metricsPort, "GET", "/metrics", "", "");
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.head.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
    return reply.body;
}

// promtool's verdict on `text`: its exit status and what it printed.
std::pair<int, std::string> Promtool(const std::string& text, const testing::TempFolder& folder) {
    const auto input = folder.Path() / "metrics.txt";
    std::FILE* file = std::fopen(input.c_str(), "w");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    // The text goes in through stdin, with the path quoted for the shell. popen reads stdout
    // alone, so 2>&1 is what brings promtool's complaints into the returned output.
    const std::string command =
        std::string(GRUBTIDE_PROMTOOL) + " check metrics < '" + input.string() + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, n);
    }
    const int status = pclose(pipe);
    // A promtool ended by a signal has no exit status; -1 keeps that from passing as 0.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The value of the sample `name{labels}` in `text`, or -1 when there is none.
double Sample(const std::string& text, const std::string& series) {
    // The newline and the space pin the whole series: "grubtide_http_connections" can't match
    // "grubtide_http_connections_accepted_total 9", nor a mention inside a HELP or TYPE line. A
    // sample on the very first line of the text would not be found.
    const std::size_t at = text.find("\n" + series + " ");
    // The 2 skips the newline and the space around the series; stod then stops at the end of the
    // line.
    return at == std::string::npos ? -1 : std::stod(text.substr(at + series.size() + 2));
}

// A label made from the raw path would let clients create a new time series with each URL, so ids
// become "*" and unknown paths share "other".
TEST(Metrics, RoutesAreTemplatesNeverAClientsPath) {
    struct Case {
        const char* target;
        bool staticFiles;
        const char* route;
    };
    // The same .wasm path is "static" or "other" depending on the flag alone, while an unknown
    // /v1/ path stays "other" even with static files on. Prefixes must end at a slash with
    // something after it: "/v1/runsx" and "/v1/db/" are both "other".
    const Case cases[] = {
        {"/v1/db/users/ann/scores/k1?x=1", false, "/v1/db/*"},
        {"/v1/accounts", false, "/v1/accounts"},
        {"/v1/accounts/signin", false, "/v1/accounts/signin"},
        {"/v1/accounts/signin/game-code", false, "/v1/accounts/signin/game-code"},
        {"/v1/games/leaderboards/leaderboard_grubtide_leaderboard/scores?limit=5", false,
         "/v1/games/leaderboards/*/scores"},
        {"/v1/runs", false, "/v1/runs"},
        {"/v1/runs/r123", false, "/v1/runs/*"},
        {"/v1/runsx", false, "other"},
        {"/v1/db/", false, "other"},
        {"/leaderboard.json", false, "/leaderboard"},
        {"/leaderboard/endless.json?page=2", false, "/leaderboard/*"},
        {"/grubtide.0123abcd.wasm", true, "static"},
        {"/grubtide.0123abcd.wasm", false, "other"},
        {"/v1/nothing-here", true, "other"},
        {"/%2e%2e/etc/passwd", false, "other"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RouteLabel(c.target, c.staticFiles), c.route) << c.target;
    }
}

TEST(Metrics, ThePortCountsAnswersAndRefusalsInTextPromtoolAccepts) {
    testing::TempFolder folder;
    // One request a second from an address, bursts of 2: a few at once meet the limit.
    ServerProcess server(
        GRUBTIDE_SERVER_BINARY, (folder.Path() / "m.db").string(),
        {"--access-log", "off", "--address-rate", "1", "--metrics-port", "0", "--verifier", "off"});
    ASSERT_NE(server.MetricsPort(), 0);
    ASSERT_NE(server.MetricsPort(), server.Port());
    const std::string device = R"({"deviceId":"d1","secret":")" + std::string(40, 's') + "\"}";
    ASSERT_EQ(HttpCall(server.Port(), "POST", "/v1/devices/session", "", device).status, 201);
    int notFound = 0;
    int tooMany = 0;
    // How many 404s come before the second 429 depends on timing, since the allowance refills
    // during the loop. Both are therefore counted here and compared with the metrics later; the
    // cap of 50 ends the loop if the limit never applies.
    while (tooMany < 2 && notFound + tooMany < 50) {
        const int status = HttpCall(server.Port(), "GET", "/v1/nothing", "", "").status;
        ASSERT_TRUE(status == 404 || status == 429) << status;
        (status == 404 ? notFound : tooMany) += 1;
    }
    // The space inside the method breaks the request line, so no route can be read from it and the
    // 400 is counted under "other".
    EXPECT_EQ(HttpCall(server.Port(), "GET /two spaces", "/", "", "").status, 400);
    // Held open across the scrape so that the gauge of open connections has at least this one to
    // show.
    const int idle = testing::OpenIdleConnection(server.Port(), nullptr);
    // Answered after the idle connection was accepted: connections are taken in order.
    EXPECT_EQ(HttpCall(server.Port(), "GET", "/healthz", "", "").status, 200);

    const std::string text = Scrape(server.MetricsPort());
    close(idle);
    const auto [status, verdict] = Promtool(text, folder);
    EXPECT_EQ(status, 0) << verdict << "\n" << text;
    // The labels must be spelled in the order the server writes them, as Sample compares text; a
    // series that is absent gives -1 and fails the comparison.
    const auto requests = [&](const char* route, int code) {
        return Sample(text, std::string("grubtide_http_requests_total{route=\"") + route +
                                "\",status=\"" + std::to_string(code) + "\"}");
    };
    EXPECT_EQ(requests("/v1/devices/session", 201), 1);
    EXPECT_EQ(requests("other", 404), notFound);
    EXPECT_EQ(requests("other", 429), tooMany);
    EXPECT_EQ(requests("other", 400), 1);
    EXPECT_EQ(requests("/healthz", 200), 1);
    EXPECT_EQ(Sample(text, R"(grubtide_refusals_total{reason="address-rate"})"), tooMany);
    EXPECT_EQ(Sample(text, R"(grubtide_refusals_total{reason="malformed"})"), 1);
    // The malformed request adds the 1: with 2 not found and 2 refused, "other" has 5 timed
    // answers.
    EXPECT_EQ(Sample(text, R"(grubtide_http_request_duration_seconds_count{route="other"})"),
              notFound + tooMany + 1);
    // Buckets are cumulative, so the +Inf one must equal the count above.
    EXPECT_EQ(
        Sample(text, R"(grubtide_http_request_duration_seconds_bucket{route="other",le="+Inf"})"),
        notFound + tooMany + 1);
    EXPECT_GE(
        Sample(text, R"(grubtide_store_call_duration_seconds_count{operation="CreateDevice"})"), 1);
    // -1 means no such sample: an operation that has not failed has no error series, rather than
    // one at 0.
    EXPECT_EQ(Sample(text, R"(grubtide_store_errors_total{operation="CreateDevice"})"), -1);
    // The 4 are the device session, the malformed request, the idle connection and /healthz. The
    // scrape came through the other port and is not among them.
    EXPECT_EQ(Sample(text, "grubtide_http_connections_accepted_total"), notFound + tooMany + 4);
    EXPECT_GE(Sample(text, "grubtide_http_connections"), 1);
    // The metrics port is the process's own, not a route of the API.
    const testing::HttpReply api = HttpCall(server.Port(), "GET", "/metrics", "", "");
    // Any refusal will do, because this address may still be over its rate and get a 429 instead
    // of a 404.
    EXPECT_NE(api.status, 200);
    EXPECT_EQ(api.body.find("grubtide_"), std::string::npos);
    EXPECT_EQ(HttpCall(server.MetricsPort(), "GET", "/readyz", "", "").status, 200);
}

TEST(Metrics, AStoreOutageShowsAsStoreErrorsRefusalsAndNotReady) {
    auto postgres = testing::TempPostgres::Private();
    ServerProcess server(GRUBTIDE_SERVER_BINARY, postgres->FreshSchemaUri(),
                         {"--access-log", "off", "--metrics-port", "0", "--verifier", "off",
                          "--request-deadline-ms", "500"});
    const std::string device = R"({"deviceId":"d1","secret":")" + std::string(40, 's') + "\"}";
    // A success first shows that the store worked, so the 503 after the kill comes from the
    // outage.
    ASSERT_EQ(HttpCall(server.Port(), "POST", "/v1/devices/session", "", device).status, 201);
    postgres->Kill();
    EXPECT_EQ(HttpCall(server.Port(), "POST", "/v1/devices/session", "", device).status, 503);
    EXPECT_EQ(HttpCall(server.MetricsPort(), "GET", "/readyz", "", "").status, 503);

    // The scrape itself must still answer 200 while the database is down.
    const std::string text = Scrape(server.MetricsPort());
    EXPECT_GE(Sample(text, R"(grubtide_refusals_total{reason="store-unavailable"})"), 1) << text;
    // Which operation meets the outage is left open; one error series with a value starting from 1
    // to 9 is enough.
    const std::regex errors(R"(\ngrubtide_store_errors_total\{operation="\w+"\} [1-9])");
    EXPECT_TRUE(std::regex_search(text, errors)) << text;
    postgres->Start();
}

}  // namespace
}  // namespace grubtide::server
