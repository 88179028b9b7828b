// Hostile and malformed requests against the real server on a loopback port: each gets a 4xx
// (or, where HTTP leaves no other way, a closed connection) and writes nothing.
#include "server/HttpServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "Sanitizers.h"
#include "TestServer.h"
#include "base/Checksum.h"
#include "base/Hex.h"
#include "base/TempDir.h"
#include "server/StaticFiles.h"

namespace grubtide::server {
namespace {

// A raw TCP connection to the server, so requests can be as broken as a hostile client makes.
class RawConnection {
public:
    explicit RawConnection(std::uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A guard against a hang, not a speed check.
        timeval guard{10, 0};
        // The limit holds for each recv call and not for the whole reply: a server that keeps
        // sending is read to the end, while ten seconds of silence make recv return -1.
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // The object owns the descriptor. A copy would close the same number a second time, perhaps
    // after another socket had got it, so copying is deleted below.
    ~RawConnection() { close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    [[nodiscard]] bool Connected() const { return connected_; }
    // Whether the server has not closed the connection yet (does not wait or consume data).
    [[nodiscard]] bool StillOpen() const {
        char byte = 0;
        // MSG_PEEK leaves the byte in place for a later ReadAll, and MSG_DONTWAIT returns at once
        // despite the ten-second receive timeout.
        const ssize_t n = recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        // A waiting byte, or nothing to read yet, counts as open. Zero is the end of the stream
        // and counts as closed, as does an error other than "would block", such as a reset.
        return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }
    // After ReadAll: true when the server closed, false when the hang guard gave up.
    [[nodiscard]] bool ClosedByServer() const { return closedByServer_; }

    void Send(const std::string& bytes) {
        std::size_t sent = 0;
        // send may take only part of a large request, so the loop goes on from the first byte not
        // yet taken. An empty text sends nothing.
        while (sent < bytes.size()) {
            // Without MSG_NOSIGNAL, writing to a connection the server has already closed would
            // raise SIGPIPE and end the whole test process; with it, send just returns -1.
            const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return;  // the server may close early on purpose
            }
            sent += static_cast<std::size_t>(n);
        }
    }

    // Says the request is all there is, so the server does not wait for more.
    void EndOfRequest() { shutdown(fd_, SHUT_WR); }

    // Everything the server sends until it closes the connection.
    [[nodiscard]] std::string ReadAll() {
        std::string reply;
        char buffer[4096];
        while (true) {
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                // Only a zero is an orderly end. The timeout and a reset both return -1 and leave
                // the flag false; what arrived before is returned all the same.
                closedByServer_ = n == 0;
                return reply;
            }
            reply.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    // Set by ReadAll alone, so it says nothing about a connection that has not been read to its
    // end.
    bool closedByServer_ = false;
};

// The status of the first response in `reply`; 0 when the server answered nothing.
int StatusOf(const std::string& reply) {
    // "HTTP/1.1 200" is 12 characters: nine up to and including the space, then three digits. The
    // length check keeps the substr below within the text, and a cut-off status line counts as no
    // answer.
    if (reply.rfind("HTTP/1.", 0) != 0 || reply.size() < 12) {
        return 0;
    }
    return std::stoi(reply.substr(9, 3));
}

// Empty when `reply` is exactly one answer: one status line, headers, and a body of
// Content-Length bytes that is a JSON object with an "error" text; otherwise what is wrong.
std::string OneJsonRefusal(const std::string& reply) {
    // The checks go from the outside in, and the first that fails names the problem. Callers
    // compare the result with the empty text, so a failing test prints that reason.
    if (reply.rfind("HTTP/1.1 ", 0) != 0) {
        return "no status line";
    }
    // The search starts at 1 to skip the status line just checked. It covers the body as well, so
    // a second answer sent behind the first is found wherever it begins.
    if (reply.find("HTTP/1.", 1) != std::string::npos) {
        return "more than one status line";
    }
    const std::size_t headEnd = reply.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        return "no end of the headers";
    }
    const std::string head = reply.substr(0, headEnd);
    // The blank line is four bytes, "\r\n\r\n"; all that follows counts as body, so surplus bytes
    // show up as a length mismatch.
    const std::string body = reply.substr(headEnd + 4);
    if (head.find("\r\nContent-Type: application/json; charset=utf-8") == std::string::npos) {
        return "not JSON";
    }
    if (head.find("\r\nContent-Length: " + std::to_string(body.size())) == std::string::npos) {
        return "Content-Length does not match the body";
    }
    // With exceptions turned off, a body that does not parse gives a discarded value, which is no
    // object, so bad JSON ends in the message below instead of a throw.
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object() || !json.contains("error") || !json["error"].is_string()) {
        return "the body is not {\"error\": ...}";
    }
    return {};
}

// `text` with every `from` replaced by `to`.
std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
    // again. An empty `from` would match at every position without end; the guard returns the text
    // unchanged.
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The HTTP fuzz target's corpus (tests/fuzz/corpus/http) holds every request a test here sends
// whole, the account's token and id as $TOKEN and $UID, so the fuzzer starts from each protocol
// case the tests know. Run a test with GRUBTIDE_WRITE_HTTP_CORPUS=1 to add what it lacks.
void ExpectEachInTheFuzzCorpus(const std::vector<std::string>& sent, const std::string& token,
                               const std::string& uid) {
    namespace fs = std::filesystem;
    const fs::path corpus = GRUBTIDE_HTTP_CORPUS_DIR;
    // The corpus is compared by content and not by file name, so a request that another test has
    // added under its own name counts as held.
    std::set<std::string> held;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        held.insert(bytes.str());
    }
    // Only the variable's presence counts; its value is not looked at.
    const bool write = std::getenv("GRUBTIDE_WRITE_HTTP_CORPUS") != nullptr;
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (const std::string& bytes : sent) {
        // Token and id become placeholders, so a request matches its corpus entry even when a
        // run's account has another token or id. Content-Length is kept as sent.
        const std::string protocolCase =
            ReplacedAll(ReplacedAll(bytes, token, "$TOKEN"), uid, "$UID");
        // insert reports false both for a request the corpus has and for one met earlier in this
        // loop, so a repeated request is written or reported once. The empty request of a client
        // that sends nothing is left out.
        if (protocolCase.empty() || !held.insert(protocolCase).second) {
            continue;
        }
        if (write) {
            // The name is made from the test and a hash of the content, so writing the same
            // request again gives the same file. The temporary stream closes, and so flushes, at
            // the end of the statement.
            std::ofstream(
                corpus / (test + "-" + base::Hex64(base::Fnv1a64(protocolCase)) + ".http"),
                std::ios::binary)
                << protocolCase;
        } else {
            // A non-fatal failure, so one run lists all the requests that are lacking, each cut to
            // its first 300 bytes.
            ADD_FAILURE() << "the HTTP fuzz corpus " << corpus.string()
                          << " lacks a request of this test; run the test with "
                             "GRUBTIDE_WRITE_HTTP_CORPUS=1 to add it:\n"
                          << protocolCase.substr(0, 300);
        }
    }
}

// Each test gets its own fixture object, and with it a server, one signed-up account and a record
// with score 1. There are two ways in: Call hands a request straight to the backend, to prepare or
// inspect what is stored, and Exchange sends raw bytes over TCP, which is what the tests are
// about. What goes through Exchange or Record is held against the fuzz corpus at the end.
class HttpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Request signUp;
        signUp.method = "POST";
        signUp.target = "/v1/accounts";
        signUp.body = R"({"email":"ann@example.com","password":"correct horse"})";
        // Signing up past the HTTP layer keeps the setup out of the corpus and independent of the
        // parsing under test.
        const Response created = server_.Backend().Handle(signUp);
        ASSERT_EQ(created.status, 201) << created.body;
        const auto body = nlohmann::json::parse(created.body);
        token_ = body["token"];
        uid_ = body["user"]["uid"];
        // The token must be set by now, as Call sends it. The tests compare against this score of
        // 1, so a write that slips through is visible.
        ASSERT_EQ(Call("PUT", RecordPath(), R"({"value":{"score":1}})").status, 200);
    }

    // GoogleTest runs this after a failed test body too, so a failing test may also report
    // requests the corpus lacks.
    void TearDown() override { ExpectEachInTheFuzzCorpus(sent_, token_, uid_); }

    // A protocol case this test sends whole (Exchange records its own).
    void Record(const std::string& bytes) { sent_.push_back(bytes); }

    // Adds the account's token to each request, so it cannot be used to test a request without
    // one. Nothing sent this way is recorded.
    Response Call(const std::string& method, const std::string& target, std::string body = {}) {
        Request request;
        request.method = method;
        request.target = target;
        request.body = std::move(body);
        request.headers.push_back({"Authorization", "Bearer " + token_});
        return server_.Backend().Handle(request);
    }

    std::string RecordPath() const { return "/v1/db/users/" + uid_; }
    // The whole answer as text, such as {"exists":true,"value":{"score":1}}, so that comparing two
    // of them shows any change to the record.
    std::string StoredRecord() { return Call("GET", RecordPath()).body; }

    // A request with a JSON body, in the usual form.
    std::string Put(const std::string& target, const std::string& body,
                    const std::string& extraHeaders = {}) {
        // Connection: close makes the server end the connection after its answer, which is what
        // ReadAll waits for. Each line in extraHeaders must bring its own CRLF, or it would run
        // into Content-Length, which is counted from the body given.
        return "PUT " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
               "Authorization: Bearer " + token_ + "\r\nContent-Type: application/json\r\n" +
               extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    std::string Exchange(const std::string& bytes) {
        Record(bytes);
        RawConnection connection(server_.Port());
        EXPECT_TRUE(connection.Connected());
        connection.Send(bytes);
        // Only the sending side is shut, so the answer can still come back. A request that is cut
        // short thus meets the end of the stream at once, and the test need not wait for the idle
        // timeout.
        connection.EndOfRequest();
        return connection.ReadAll();
    }

    // A short idle timeout, so tests can watch the server end stalled connections.
    static server::HttpServerOptions ShortIdleTimeout() {
        HttpServerOptions options;
        // One second is far below RawConnection's ten-second guard, so a server that does end a
        // stalled connection is told apart from one that does not.
        options.idleTimeoutSeconds = 1;
        return options;
    }

    // Declared before the members that SetUp fills from it. It is built with the fixture, so the
    // server is already listening when SetUp begins.
    testing::TestServer server_{ShortIdleTimeout()};
    std::string token_;
    std::string uid_;
    // Grows by one with each Exchange and has no lock, so only one thread at a time may call
    // Exchange or Record.
    std::vector<std::string> sent_;
};

TEST_F(HttpServerTest, HostileRequestsAreRefusedAndWriteNothing) {
    const std::string before = StoredRecord();
    // 23 bytes, or 17 in hexadecimal: the lengths and chunk sizes written out in the cases below
    // rest on this, so a change here must be carried through to them. Its score of 999 differs
    // from the stored 1, so an accepted write would show.
    const std::string write = R"({"value":{"score":999}})";
    // Ends after a header line and without the blank line, so a case can add its own framing
    // headers, contradictory ones included, which Put with its correct Content-Length could not
    // do.
    const std::string head = "PUT " + RecordPath() +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                             "Content-Type: application/json\r\nAuthorization: Bearer " +
                             token_ + "\r\n";
    std::string manyHeaders;
    // The <= gives kMaxHeaders + 1 fillers, so the count is already over the limit before the
    // usual headers are added.
    for (std::size_t i = 0; i <= HttpServer::kMaxHeaders; ++i) {
        manyHeaders += "X-Filler-" + std::to_string(i) + ": x\r\n";
    }
    std::string thousandsOfHeaders;
    // Five bytes a line make 15,000 in all, far less than the 40 KiB used for the memory cases. It
    // is the number of headers, not their size, that this one tries.
    for (int i = 0; i < 3000; ++i) {
        thousandsOfHeaders += "X:" + std::to_string(i % 10) + "\r\n";
    }
    // 71,680 bytes, which is 11800 in hexadecimal, the chunk size announced for it below. Blanks
    // alone are not a JSON text, so a 413 instead of a 400 shows that size is judged before
    // content.
    const std::string hugeChunk = std::string(70 * 1024, ' ');
    // Some 50,000 bytes, fewer than the announced 70,000 that get a 413, so the request gets as
    // far as the JSON reader, where the nesting has to be refused without exhausting the stack.
    std::string deepJson = R"({"value":)" + std::string(50000, '[');

    struct Case {
        const char* name;
        std::string request;
        int status;  // 0: the server closes without answering
    };
    // Each case is meant to break one rule and be sound otherwise, so that its status comes from
    // that rule. Chunk sizes are hexadecimal: 8000 twice is 65,536 bytes, and the chunk of 1 makes
    // 65,537, so no single chunk is too large but their sum is. The 17 before `write` is its 23
    // bytes; in front of it, 10000000000000017 needs more than 64 bits, and a reader that dropped
    // the top digit would see 17 again and accept the body.
    const Case cases[] = {
        {"announced body over the limit", head + "Content-Length: 70000\r\n\r\n", 413},
        // A body the server will not read still gets the whole answer.
        {"announced body over the limit, sent anyway",
         head + "Content-Length: 70000\r\n\r\n" + std::string(70000, 'x'), 413},
        {"compressed body", Put(RecordPath(), write, "Content-Encoding: gzip\r\n"), 415},
        {"conflicting lengths", head + "Content-Length: 23\r\nContent-Length: 24\r\n\r\n" + write,
         400},
        {"length and chunked together",
         head + "Content-Length: 23\r\nTransfer-Encoding: chunked\r\n\r\n17\r\n" + write +
             "\r\n0\r\n\r\n",
         400},
        {"chunked body over the limit",
         head + "Transfer-Encoding: chunked\r\n\r\n" + "11800\r\n" + hugeChunk + "\r\n0\r\n\r\n",
         413},
        {"chunks adding up past the limit",
         head + "Transfer-Encoding: chunked\r\n\r\n" + "8000\r\n" + std::string(0x8000, ' ') +
             "\r\n8000\r\n" + std::string(0x8000, ' ') + "\r\n1\r\n \r\n0\r\n\r\n",
         413},
        {"too many headers", Put(RecordPath(), write, manyHeaders), 431},
        {"header over the memory limit",
         Put(RecordPath(), write, "X-Big: " + std::string(40 * 1024, 'b') + "\r\n"), 431},
        {"unsupported method",
         "DELETE " + RecordPath() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
         405},
        {"wrong content type",
         "PUT " + RecordPath() +
             " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAuthorization: Bearer " +
             token_ + "\r\nContent-Type: text/plain\r\nContent-Length: 23\r\n\r\n" + write,
         415},
        {"malformed JSON", Put(RecordPath(), R"({"value":{"score":)"), 400},
        {"deeply nested JSON", Put(RecordPath(), deepJson), 400},
        {"dot-dot key", Put(RecordPath() + "/%2e%2e", write), 400},
        {"encoded slash in a key", Put(RecordPath() + "/a%2Fb", write), 400},
        {"control character in a key", Put(RecordPath() + "/a%01", write), 400},
        {"empty key", Put(RecordPath() + "//score", write), 400},
        {"climbing out of the record", Put(RecordPath() + "/../other", write), 400},
        {"another user's record", Put("/v1/db/users/someone-else", write), 403},
        {"thousands of headers", Put(RecordPath(), write, thousandsOfHeaders), 431},
        {"request line over the memory limit",
         "GET " + RecordPath() + "/" + std::string(40 * 1024, 'k') +
             " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
         414},
        // Regression: a PUT with Content-Range was stored as if its body were the whole value.
        {"partial write", Put(RecordPath(), write, "Content-Range: bytes 0-22/40\r\n"), 400},
        {"negative length", head + "Content-Length: -1\r\n\r\n" + write, 400},
        {"letters for a length", head + "Content-Length: abc\r\n\r\n" + write, 400},
        {"length of 2^77", head + "Content-Length: 151115727451828646838272\r\n\r\n" + write, 413},
        {"same length twice in one header", head + "Content-Length: 17, 17\r\n\r\n" + write, 400},
        {"same length in two headers",
         head + "Content-Length: 23\r\nContent-Length: 23\r\n\r\n" + write, 400},
        {"second Transfer-Encoding header",
         head + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n17\r\n" + write +
             "\r\n0\r\n\r\n",
         400},
        {"space before a header's colon", head + "Content-Length : 23\r\n\r\n" + write, 400},
        {"folded header line", Put(RecordPath(), write, "X-A: a\r\n b\r\n"), 400},
        {"no Host", "GET " + RecordPath() + " HTTP/1.1\r\nConnection: close\r\n\r\n", 400},
        // Two Host headers let a proxy and this server each pick another one.
        {"two Host headers", Put(RecordPath(), write, "Host: other.example\r\n"), 400},
        // HTTP/1.0 knows no chunked framing: a proxy of that version reads the body otherwise.
        {"chunked in HTTP/1.0",
         "PUT " + RecordPath() + " HTTP/1.0\r\nAuthorization: Bearer " + token_ +
             "\r\nTransfer-Encoding: chunked\r\n\r\n17\r\n" + write + "\r\n0\r\n\r\n",
         400},
        {"control byte in a header value",
         Put(RecordPath(), write,
             "X-A: a\x01"
             "b\r\n"),
         400},
        {"delete byte in a header value", Put(RecordPath(), write, "X-A: a\x7f\r\n"), 400},
        {"bare CR inside a header line", Put(RecordPath(), write, "X-A: a\rb\r\n"), 400},
        {"unknown HTTP version", "GET " + RecordPath() + " HTTP/2.0\r\nHost: x\r\n\r\n", 505},
        {"duplicate JSON key", Put(RecordPath(), R"({"value":{"score":7},"value":{"score":8}})"),
         400},
        {"duplicate key inside the value", Put(RecordPath(), R"({"value":{"s":7,"s":8}})"), 400},
        {"integer past 64 bits",
         Put(RecordPath(), R"({"value":{"score":1000000000000000000000000000000}})"), 400},
        {"unknown expectation", Put(RecordPath(), write, "Expect: teapot\r\n"), 417},
        {"length past 64 bits", head + "Content-Length: 99999999999999999999999\r\n\r\n" + write,
         413},
        {"signed length", head + "Content-Length: +23\r\n\r\n" + write, 400},
        {"list of lengths", head + "Content-Length: 23, 23\r\n\r\n" + write, 400},
        {"compressed then chunked",
         head + "Transfer-Encoding: gzip, chunked\r\n\r\n17\r\n" + write + "\r\n0\r\n\r\n", 400},
        {"chunked and compressed",
         head + "Transfer-Encoding: chunked\r\nContent-Encoding: deflate\r\n\r\n17\r\n" + write +
             "\r\n0\r\n\r\n",
         415},
        {"chunk size past 64 bits",
         head + "Transfer-Encoding: chunked\r\n\r\n10000000000000017\r\n" + write + "\r\n0\r\n\r\n",
         413},
        {"header line without a colon", Put(RecordPath(), write, "Broken header line\r\n"), 400},
        {"no token",
         "PUT " + RecordPath() +
             " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 23\r\n\r\n" +
             write,
         401},
    };
    for (const Case& c : cases) {
        // A fresh connection for each case, so leftover bytes of one broken request cannot affect
        // the next.
        const std::string reply = Exchange(c.request);
        EXPECT_EQ(StatusOf(reply), c.status) << c.name << "\n" << reply.substr(0, 300);
        if (c.status != 0) {
            // One answer and no more: a server that lost track of where the body ends could take
            // the rest of it for another request and answer that too.
            EXPECT_EQ(OneJsonRefusal(reply), "") << c.name << "\n" << reply.substr(0, 600);
        }
        // Checked after each case and not once at the end, so that a failure names the request
        // that wrote. It also shows that the backend still answers.
        EXPECT_EQ(StoredRecord(), before) << c.name;
    }
}

TEST_F(HttpServerTest, KeptAliveConnectionsAnswerPipelinedRequestsInOrder) {
    // Has no Connection: close, so the server must keep the connection for the requests behind it.
    const std::string get = "GET " + RecordPath() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                            "Authorization: Bearer " + token_ + "\r\n\r\n";
    const std::string put = Put(RecordPath() + "/score", R"({"value":5})");
    // Put asks for the connection to be closed; cutting out that line, 17 characters and CRLF,
    // makes the same request keep it open. Only the last of the three requests closes it.
    const std::string keptPut = put.substr(0, put.find("Connection: close\r\n")) +
                                put.substr(put.find("Connection: close\r\n") + 19);
    const std::string last = "GET " + RecordPath() +
                             "/score HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                             "Authorization: Bearer " + token_ + "\r\n\r\n";
    // All three go out in one piece, so the server may read the later ones together with the first
    // and has to hold on to them.
    const std::string reply = Exchange(get + keptPut + last);
    const std::size_t first = reply.find("HTTP/1.1 200");
    const std::size_t second = reply.find("HTTP/1.1 200", first + 1);
    const std::size_t third = reply.find("HTTP/1.1 200", second + 1);
    ASSERT_NE(third, std::string::npos) << reply;
    // The first GET still shows the score of 1 and the last one shows 5, so the PUT between them
    // was carried out after the one and before the other.
    EXPECT_NE(reply.find(R"({"exists":true,"value":{"score":1}})"), std::string::npos) << reply;
    EXPECT_TRUE(reply.ends_with(R"({"exists":true,"value":5})")) << reply;
}

// RFC 9112 lets a line end in a bare LF; such clients were left waiting for the idle timeout.
TEST_F(HttpServerTest, BareLineFeedsEndLinesAsCrLfDoes) {
    // 21 bytes, given as 21 in the Content-Length cases and as hexadecimal 15 in the chunked one.
    const std::string body = R"({"value":{"score":4}})";
    const std::string auth = "Authorization: Bearer " + token_;
    struct Case {
        const char* name;
        std::string request;
    };
    // The second case mixes both line ends within one header block and closes it with a bare LF;
    // the third also ends chunk sizes, chunk data and the last chunk that way.
    const Case cases[] = {
        {"bare LF throughout", "PUT " + RecordPath() + " HTTP/1.1\nHost: x\nConnection: close\n" +
                                   auth + "\nContent-Length: 21\n\n" + body},
        {"mixed line ends", "PUT " + RecordPath() + " HTTP/1.1\r\nHost: x\nConnection: close\r\n" +
                                auth + "\nContent-Length: 21\r\n\n" + body},
        {"chunked with bare LF", "PUT " + RecordPath() + " HTTP/1.1\nHost: x\nConnection: close\n" +
                                     auth + "\nTransfer-Encoding: chunked\n\n15\n" + body +
                                     "\n0\n\n"},
    };
    for (const Case& c : cases) {
        // Puts the score back to 1 before each case. Without it, the 4 written by the first case
        // would let the later ones pass even if they wrote nothing.
        ASSERT_EQ(Call("PUT", RecordPath(), R"({"value":{"score":1}})").status, 200);
        const std::string reply = Exchange(c.request);
        EXPECT_EQ(StatusOf(reply), 200) << c.name << "\n" << reply;
        EXPECT_EQ(StoredRecord(), R"({"exists":true,"value":{"score":4}})") << c.name;
    }
}

// HEAD is GET without the body: the same status and headers, Content-Length included, so a
// request pipelined behind it is read as its own.
TEST_F(HttpServerTest, HeadAnswersAsGetWithoutTheBody) {
    const std::string auth = "Authorization: Bearer " + token_ + "\r\n";
    const std::string get = Exchange(
        "GET " + RecordPath() + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + auth + "\r\n");
    ASSERT_EQ(StatusOf(get), 200) << get;
    // Status line and headers with the closing blank line, the + 4, which is all that HEAD may
    // answer.
    const std::string getHead = get.substr(0, get.find("\r\n\r\n") + 4);
    const std::string reply = Exchange(
        "HEAD " + RecordPath() + " HTTP/1.1\r\nHost: x\r\n" + auth + "\r\n" + "GET " +
        RecordPath() + "/score HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + auth + "\r\n");
    // Where the answer to the pipelined GET begins. All before it belongs to HEAD, so a body sent
    // by mistake would show up in the comparison below.
    const std::size_t second = reply.find("HTTP/1.1 ", 1);
    ASSERT_NE(second, std::string::npos) << reply;
    // The GET asked for Connection: close and the HEAD did not, so that line, 19 bytes with its
    // CRLF, is taken out of the GET's head before the two are compared.
    EXPECT_EQ(reply.substr(0, second), getHead.substr(0, getHead.find("Connection: close")) +
                                           getHead.substr(getHead.find("Connection: close") + 19));
    EXPECT_EQ(StatusOf(reply.substr(second)), 200) << reply;
    EXPECT_TRUE(reply.ends_with("\r\n\r\n{\"exists\":true,\"value\":1}")) << reply;

    // Where GET is not served, HEAD is not either, and Allow says what is.
    const std::string refused = Exchange("HEAD /v1/accounts HTTP/1.1\r\nHost: x\r\n\r\n");
    // A refusal normally carries a JSON body, but the answer to a HEAD must not, so this one has
    // to end at the blank line.
    EXPECT_EQ(StatusOf(refused), 405) << refused;
    EXPECT_NE(refused.find("\r\nAllow: POST\r\n"), std::string::npos) << refused;
    EXPECT_TRUE(refused.ends_with("\r\n\r\n")) << refused;
    const std::string allowed = Exchange("PUT /v1/accounts/me HTTP/1.1\r\nHost: x\r\n\r\n");
    // PUT is not served here, and the Allow header names HEAD beside GET although only GET has an
    // answer of its own to give.
    EXPECT_NE(allowed.find("\r\nAllow: GET, HEAD\r\n"), std::string::npos) << allowed;
}

// /healthz is the process's own answer, with no worker or store behind it.
TEST_F(HttpServerTest, HealthzAnswersFromTheProcessItself) {
    const std::string reply =
        Exchange("GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(StatusOf(reply), 200) << reply;
    EXPECT_TRUE(reply.ends_with("\r\n\r\n{\"healthy\":true}")) << reply;
    const std::string post = Exchange(
        "POST /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(StatusOf(post), 405) << post;
    EXPECT_NE(post.find("\r\nAllow: GET, HEAD\r\n"), std::string::npos) << post;
    // Readiness is the store's: it answers here (its failing is in Faults_test).
    const std::string ready =
        Exchange("GET /readyz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(ready.ends_with("\r\n\r\n{\"ready\":true}")) << ready;
}

TEST_F(HttpServerTest, ExpectContinueGetsAnInterimAnswerThenTheRealOne) {
    const std::string reply =
        Exchange(Put(RecordPath() + "/score", R"({"value":6})", "Expect: 100-continue\r\n"));
    // Exchange sends the body without waiting for the interim answer, so both answers arrive in
    // one reply, the 100 first and with no headers of its own.
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n")) << reply;
    EXPECT_EQ(Call("GET", RecordPath() + "/score").body, R"({"exists":true,"value":6})");
}

TEST_F(HttpServerTest, RefusalsCarryAClearJsonMessage) {
    const std::string reply = Exchange(Put(RecordPath(), R"({"value":)"));
    EXPECT_EQ(StatusOf(reply), 400);
    EXPECT_NE(reply.find("Content-Type: application/json"), std::string::npos) << reply;
    // Only the start of the message is compared; the details that follow the colon may vary.
    EXPECT_NE(reply.find(R"({"error":"Malformed JSON: )"), std::string::npos) << reply;
}

TEST_F(HttpServerTest, ChunkedBodiesWithinTheLimitAreRead) {
    const std::string body = R"({"value":{"score":7}})";
    char size[16];
    // Chunk sizes are written in hexadecimal: the body's 21 bytes become "15".
    std::snprintf(size, sizeof size, "%zx", body.size());
    const std::string reply = Exchange(
        "PUT " + RecordPath() +
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: application/json\r\n"
        "Authorization: Bearer " +
        token_ + "\r\nTransfer-Encoding: chunked\r\n\r\n" + size + "\r\n" + body + "\r\n0\r\n\r\n");
    EXPECT_EQ(StatusOf(reply), 200) << reply;
    EXPECT_EQ(StoredRecord(), R"({"exists":true,"value":{"score":7}})");
}

TEST_F(HttpServerTest, StalledClientsDoNotHoldUpOthers) {
    // Connections that never finish their headers cost a slot each, not a worker.
    std::vector<std::unique_ptr<RawConnection>> stalled;
    // Connections can be neither copied nor moved, so the vector holds pointers. They stay open
    // until the test ends, and so through the request below.
    for (int i = 0; i < 20; ++i) {
        stalled.push_back(std::make_unique<RawConnection>(server_.Port()));
        // The blank line is missing, so the server has to keep waiting for more headers.
        stalled.back()->Send("GET " + RecordPath() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    const std::string reply = Exchange("GET " + RecordPath() +
                                       " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                       "Authorization: Bearer " +
                                       token_ + "\r\n\r\n");
    EXPECT_EQ(StatusOf(reply), 200) << reply;
}

TEST_F(HttpServerTest, TheServerEndsStalledConnections) {
    const std::string before = StoredRecord();
    const std::string write = R"({"value":{"score":999}})";
    struct Case {
        const char* name;
        std::string bytes;  // sent, then the client goes quiet
    };
    // The connection falls silent at a different stage in each case. The body case holds back the
    // last 5 of 23 bytes; the chunked one announces 17 in hexadecimal, also 23, and sends 9.
    const Case cases[] = {
        {"connected, sent nothing", ""},
        {"half a request line", "PUT " + RecordPath()},
        {"headers never finished", Put(RecordPath(), write).substr(0, 60)},
        {"body never finished",
         Put(RecordPath(), write).substr(0, Put(RecordPath(), write).size() - 5)},
        {"chunked body never finished",
         "PUT " + RecordPath() +
             " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
             "Authorization: Bearer " +
             token_ + "\r\nTransfer-Encoding: chunked\r\n\r\n17\r\n" + write.substr(0, 9)},
    };
    for (const Case& c : cases) {
        // Recorded by hand, since Exchange would shut the sending side.
        Record(c.bytes);
        RawConnection connection(server_.Port());
        ASSERT_TRUE(connection.Connected());
        // No EndOfRequest here: the server sees a client that is silent but still there, so only
        // its own timeout can end the connection.
        connection.Send(c.bytes);
        const std::string reply = connection.ReadAll();
        // The server's timeout of one second comes well before the guard of ten, so false here
        // means that the connection was left hanging or was reset.
        EXPECT_TRUE(connection.ClosedByServer()) << c.name;
        // The server may close without a word or answer first; if it answers, it must be a client
        // error, never a success for half a request.
        EXPECT_TRUE(reply.empty() || (StatusOf(reply) >= 400 && StatusOf(reply) < 500))
            << c.name << "\n"
            << reply;
        EXPECT_EQ(StoredRecord(), before) << c.name;
    }
}

// A byte every 300 ms keeps resetting the one-second idle timeout; the request deadline cuts
// such a client off all the same, well before it would have finished, while others are served.
TEST(HttpServerDeadlineTest, ClientsDrippingARequestAreCutOffAtTheDeadline) {
    HttpServerOptions options;
    options.idleTimeoutSeconds = 1;
    // At 300 ms a byte, two seconds are over after about seven bytes, far from the 40 at which the
    // loop gives up.
    options.requestDeadlineSeconds = 2;
    testing::TestServer server(options);
    struct Case {
        const char* name;
        std::string head;  // sent at once
        std::string drip;  // then a byte at a time
    };
    // 400 bytes would take two minutes to drip, so the request cannot be complete by the time the
    // loop ends.
    const std::string headers(400, 'h');
    const Case cases[] = {
        {"headers", "GET /v1/records/users/x HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ", headers},
        {"body",
         "PUT /v1/records/users/x HTTP/1.1\r\nHost: 127.0.0.1\r\n"
         "Content-Type: application/json\r\nContent-Length: 400\r\n\r\n",
         std::string(400, ' ')},
    };
    for (const Case& c : cases) {
        RawConnection slow(server.Port());
        ASSERT_TRUE(slow.Connected());
        slow.Send(c.head);
        std::size_t dripped = 0;
        // The connection is looked at before each byte, so `dripped` stops at the number sent
        // while it was open.
        for (; dripped < 40 && slow.StillOpen(); ++dripped) {  // 12 s if never cut off
            slow.Send(c.drip.substr(dripped, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        EXPECT_LT(dripped, 40u) << c.name << ": still open after the whole drip";
        RawConnection other(server.Port());
        other.Send("GET /v1/nothing HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        // A path that does not exist needs no token or record; its 404 is enough to show that
        // another client gets an answer.
        EXPECT_EQ(StatusOf(other.ReadAll()), 404) << c.name;
    }
}

// Seeded mutations of well-formed requests (bytes flipped, dropped, doubled, cut short): every
// answer is well-formed (one JSON answer per request, or none), nothing crashes, and a
// normal request is answered afterwards.
TEST_F(HttpServerTest, MutatedRequestsGetWellFormedAnswersOrNone) {
    // A plain write, a chunked write and a read with a query. The chunks split the JSON inside a
    // key: 5 bytes, then 10 in hexadecimal, which is 16, make 21 in all.
    const std::vector<std::string> seeds = {
        Put(RecordPath() + "/score", R"({"value":5})"),
        "PUT " + RecordPath() + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" +
            "Authorization: Bearer " + token_ +
            "\r\nTransfer-Encoding: "
            "chunked\r\n\r\n5\r\n{\"val\r\n10\r\nue\":{\"score\":1}}\r\n0\r\n\r\n",
        "GET " + RecordPath() + "?a=b HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
    };
    // Only the starting requests go to the corpus. The mutations are sent without Exchange, or
    // 2,000 of them would have to be held there.
    for (const std::string& seed : seeds) {
        Record(seed);
    }
    // The fixed seed gives the same numbers in each run. They are used with % and not with the
    // library's distributions, whose results differ between implementations, so a round number
    // from a failure can be looked up again.
    std::mt19937 random(1604);
    // Bytes that mean something in HTTP or JSON: line ends, separators, digits for lengths and
    // chunk sizes, and a zero byte. It is an array of single characters with no terminator added,
    // so its sizeof is their count.
    static constexpr char kInteresting[] = {'\r', '\n', ':', ' ', '0', '9', 'f', ',', '\0', '{'};
    for (int round = 0; round < 2000; ++round) {
        std::string bytes = seeds[random() % seeds.size()];
        for (int edits = 1 + static_cast<int>(random() % 4); edits > 0; --edits) {
            // Needs at least one byte, since % 0 is undefined; the check at the end of the loop
            // sees to that.
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
                case 0:
                    bytes[at] = kInteresting[random() % sizeof kInteresting];
                    break;
                case 1:
                    // Removes one to eight bytes, or fewer near the end, where erase stops at the
                    // end of the text.
                    bytes.erase(at, 1 + random() % 8);
                    break;
                case 2:
                    // Repeats up to 16 bytes on the spot, which can double a line end, a digit of
                    // a length or part of a header.
                    bytes.insert(at, bytes.substr(at, 1 + random() % 16));
                    break;
                default:
                    // Cuts the request off at `at`; with `at` 0 nothing is left.
                    bytes.resize(at);
                    break;
            }
            // An erase or a cut can take the last byte; one letter is put back so that the next
            // edit has a position to choose.
            if (bytes.empty()) {
                bytes.assign(1, 'x');  // assign: GCC 12 warns falsely on = "x"
            }
        }
        RawConnection connection(server_.Port());
        connection.Send(bytes);
        connection.EndOfRequest();
        const std::string reply = connection.ReadAll();
        // Fatal, unlike the checks below, because each further hang would cost the guard's ten
        // seconds.
        ASSERT_TRUE(connection.ClosedByServer()) << "round " << round;
        if (!reply.empty()) {
            // Answers of the backend (2xx to 4xx) and refusals alike start with a status line.
            EXPECT_TRUE(reply.starts_with("HTTP/1.1 ")) << "round " << round << "\n" << reply;
            if (StatusOf(reply) >= 400) {
                // A mutation can turn one request into several, for instance by shortening its
                // length, and so draw several answers. Only the first is checked; where there is
                // no second, npos takes the whole reply.
                const std::size_t second = reply.find("HTTP/1.1 ", 1);
                EXPECT_EQ(OneJsonRefusal(reply.substr(0, second)), "") << "round " << round << "\n"
                                                                       << reply;
            }
        }
    }
    // Some mutations are still valid writes, so the record's value is not known here; only the
    // status is checked.
    EXPECT_EQ(Call("GET", RecordPath()).status, 200);
    EXPECT_EQ(
        StatusOf(Exchange("GET /v1/nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")),
        404);
}

TEST_F(HttpServerTest, RangeRequestsGetTheWholeAnswer) {
    const std::string reply = Exchange("GET " + RecordPath() +
                                       " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                       "Range: bytes=0-3\r\nAuthorization: Bearer " +
                                       token_ + "\r\n\r\n");
    EXPECT_EQ(StatusOf(reply), 200) << reply;
    // The body has to start right behind the blank line and be the whole record: 200 with all of
    // it, not 206 with the four bytes asked for.
    EXPECT_NE(reply.find("\r\n\r\n" + StoredRecord()), std::string::npos) << reply;
}

// The server's memory in KiB (it runs in this process): resident memory from /proc, or under
// AddressSanitizer the heap in use, since its quarantine keeps freed blocks resident.
long MemoryKilobytes() {
    // Empty when there is no sanitizer figure to use, and then /proc is read; the figure is in
    // bytes.
    if (const auto heap = testsupport::SanitizerHeapInUse()) {
        return static_cast<long>(*heap / 1024);
    }
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            // stol skips the blanks after "VmRSS:" and stops at the unit, so a line with 5120 kB
            // gives 5120.
            return std::stol(line.substr(6));
        }
    }
    // No such line found. The flood test asserts that its first figure is above 0, so it fails
    // instead of comparing two useless numbers.
    return -1;
}

TEST_F(HttpServerTest, AHostileFloodLeavesMemoryFlatAndOthersAnswered) {
    const std::string write = R"({"value":{"score":999}})";
    std::string manyHeaders;
    for (std::size_t i = 0; i <= HttpServer::kMaxHeaders; ++i) {
        manyHeaders += "X-Filler-" + std::to_string(i) + ": x\r\n";
    }
    const std::string head = "PUT " + RecordPath() +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                             "Content-Type: application/json\r\nAuthorization: Bearer " +
                             token_ + "\r\n";
    // Seven requests, each refused for another reason. The first sends its whole 70 KiB chunk but
    // never the last, empty one, so the server has to refuse it without waiting for the end.
    const std::vector<std::string> hostile = {
        head + "Transfer-Encoding: chunked\r\n\r\n11800\r\n" + std::string(70 * 1024, ' '),
        Put(RecordPath(), write, manyHeaders),
        Put(RecordPath(), write, "X-Big: " + std::string(40 * 1024, 'b') + "\r\n"),
        Put(RecordPath(), R"({"value":)" + std::string(20000, '[')),
        Put(RecordPath(), write, "Content-Encoding: gzip\r\n"),
        head + "Content-Length: 23\r\nContent-Length: 24\r\n\r\n" + write,
        Put(RecordPath(), write, "Content-Range: bytes 0-22/40\r\n"),
    };
    // Recorded once here, as the flood does not go through Exchange.
    for (const std::string& bytes : hostile) {
        Record(bytes);
    }
    // Runs on a second thread while the main thread calls Exchange, so it must stay away from
    // `sent_`, which has no lock. Recording would also make this process grow, which is what the
    // test measures.
    const auto flood = [&](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            for (const std::string& bytes : hostile) {
                RawConnection connection(server_.Port());
                connection.Send(bytes);
                (void)connection.ReadAll();
            }
        }
    };
    flood(30);  // warm up: pools, allocator arenas, SQLite's cache
    // Taken after the 210 warm-up requests, so that memory claimed once and kept does not count as
    // growth.
    const long before = MemoryKilobytes();
    ASSERT_GT(before, 0);

    // Written by one thread and read by the other, hence atomic.
    std::atomic<bool> flooding = true;
    std::thread attacker([&] {
        flood(300);
        flooding = false;
    });
    const std::string get = "GET " + RecordPath() +
                            " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                            "Authorization: Bearer " +
                            token_ + "\r\n\r\n";
    int answered = 0;
    int refused = 0;
    // Goes on for as long as the flood lasts, and further until 50 requests have been answered, so
    // a flood that is over quickly still leaves enough of them to judge by.
    while (flooding || answered < 50) {
        (StatusOf(Exchange(get)) == 200 ? answered : refused) += 1;
    }
    // Comes before the second memory figure, so that the whole flood is in it, and before the
    // thread object goes, since destroying a thread that was not joined ends the program.
    attacker.join();
    EXPECT_EQ(refused, 0) << "ordinary requests failed during the flood; " << answered
                          << " answered";
    // 2100 hostile requests: a leak of even 4 KiB each would show as 8 MiB.
    const long growth = MemoryKilobytes() - before;
    // 300 rounds of 7 are 2,100 requests; at 4 KiB each they would hold 8,400 KiB, just over the
    // 8,192 allowed.
    EXPECT_LT(growth, 8 * 1024) << "memory grew by " << growth << " KiB";
    EXPECT_EQ(StoredRecord(), R"({"exists":true,"value":{"score":1}})");
}

TEST(HttpServer, BindsLoopbackOnAFreePortAndRefusesBadAddresses) {
    // Both servers run at the same time, so the different ports checked below show that each found
    // a free one for itself.
    testing::TestServer first(true);
    testing::TestServer second(true);
    EXPECT_NE(first.Port(), 0);
    EXPECT_NE(first.Port(), second.Port());
    HttpServerOptions taken;
    taken.port = first.Port();
    // The first server still holds this port, so binding fails, and the constructor reports it by
    // throwing.
    EXPECT_THROW(HttpServer(first.Backend(), taken), std::runtime_error);
    HttpServerOptions bad;
    // The port has an option of its own, so a host name with a port is not a valid address to bind
    // to.
    bad.bindAddress = "localhost:80";
    EXPECT_THROW(HttpServer(first.Backend(), bad), std::runtime_error);
}

// grubtide-server --web: the site's files over HTTP beside the API, from one port.
TEST(HttpServerWebTest, ServesTheSiteBesideTheApi) {
    const base::TempDir site("site");
    // The temporary stream closes at the end of the statement, so the file is complete before
    // StaticFiles is given the folder.
    std::ofstream(site.Path() / "index.html") << "<!doctype html>the page";
    std::ofstream(site.Path() / "grubtide.0123456789.wasm", std::ios::binary) << "plain wasm";
    // The plain file and its .gz hold different words, not the same content compressed, so the
    // body tells which of the two was served.
    std::ofstream(site.Path() / "grubtide.0123456789.wasm.gz", std::ios::binary) << "gzipped";
    const StaticFiles files(site.Path());
    HttpServerOptions options;
    // Only a pointer is handed over, so `files` has to outlive the server. It is declared first
    // and is therefore destroyed after it.
    options.staticFiles = &files;
    testing::TestServer server(options);
    const auto get = [&](const std::string& target, const std::string& headers = {},
                         const std::string& method = "GET") {
        RawConnection connection(server.Port());
        EXPECT_TRUE(connection.Connected());
        // Each line in `headers` brings its own CRLF; the last one added here ends the header
        // block. The sending side stays open, and Connection: close is what ends the reply.
        connection.Send(method + " " + target +
                        " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n");
        return connection.ReadAll();
    };

    const std::string page = get("/");
    EXPECT_EQ(StatusOf(page), 200) << page;
    EXPECT_NE(page.find("\r\nContent-Type: text/html; charset=utf-8\r\n"), std::string::npos);
    EXPECT_NE(page.find("\r\nCache-Control: no-cache\r\n"), std::string::npos);
    EXPECT_TRUE(page.ends_with("\r\n\r\n<!doctype html>the page")) << page;

    const std::string wasm = get("/grubtide.0123456789.wasm", "Accept-Encoding: gzip, br\r\n");
    EXPECT_EQ(StatusOf(wasm), 200) << wasm;
    // The type is that of the file asked for, not of the .gz it was read from; Content-Encoding
    // states the compression.
    EXPECT_NE(wasm.find("\r\nContent-Type: application/wasm\r\n"), std::string::npos);
    EXPECT_NE(wasm.find("\r\nContent-Encoding: gzip\r\n"), std::string::npos);
    EXPECT_NE(wasm.find("immutable"), std::string::npos);
    EXPECT_TRUE(wasm.ends_with("\r\n\r\ngzipped")) << wasm;

    // Revalidation costs no body.
    const std::string tag = page.substr(
        page.find("ETag: ") + 6, page.find("\r\n", page.find("ETag: ")) - page.find("ETag: ") - 6);
    // The tag is the text between "ETag: " and the end of that line, sent back exactly as it came,
    // quotes included.
    const std::string again = get("/", "If-None-Match: " + tag + "\r\n");
    EXPECT_EQ(StatusOf(again), 304) << again;
    EXPECT_TRUE(again.ends_with("\r\n\r\n")) << again;

    // The API and the public board are still the backend's, and a missing file is a JSON
    // refusal like any other.
    const std::string me = get("/v1/accounts/me");
    // A 401 and not a 404: the request reached the API, which wants a token, and was not looked up
    // as a file.
    EXPECT_EQ(StatusOf(me), 401) << me;
    const std::string board = get("/leaderboard");
    EXPECT_EQ(StatusOf(board), 200) << board;
    EXPECT_NE(board.find("<title>Grubtide leaderboards</title>"), std::string::npos);
    EXPECT_EQ(StatusOf(get("/leaderboard.json")), 200);
    EXPECT_EQ(StatusOf(get("/leaderboard/endless?page=1")), 200);

    // HEAD of a page: its headers, Content-Length as GET's, no body.
    RawConnection head(server.Port());
    head.Send("HEAD / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    const std::string headReply = head.ReadAll();
    EXPECT_EQ(StatusOf(headReply), 200) << headReply;
    // 23 is the length of the page, 15 bytes of doctype and 8 of text, although none of them is
    // sent.
    EXPECT_NE(headReply.find("\r\nContent-Length: 23\r\n"), std::string::npos) << headReply;
    EXPECT_NE(headReply.find("\r\nETag: " + tag + "\r\n"), std::string::npos) << headReply;
    EXPECT_TRUE(headReply.ends_with("\r\n\r\n")) << headReply;
    EXPECT_EQ(OneJsonRefusal(get("/missing.js")), "");
    EXPECT_EQ(StatusOf(get("/missing.js")), 404);

    // HEAD wherever GET is served: the same head, Content-Length of the body, and no body.
    for (const std::string target : {"/", "/leaderboard", "/leaderboard.json"}) {
        // Adds the path to the message of each check in the loop, since they do not name it
        // themselves.
        SCOPED_TRACE(target);
        const std::string full = get(target);
        const std::string bodiless = get(target, {}, "HEAD");
        EXPECT_EQ(StatusOf(bodiless), 200) << bodiless;
        ASSERT_TRUE(bodiless.ends_with("\r\n\r\n")) << bodiless;
        // Both requests ask for Connection: close, so the heads have to match byte for byte with
        // nothing taken out first.
        EXPECT_EQ(bodiless, full.substr(0, full.find("\r\n\r\n") + 4));
    }
    const std::string refused = get("/leaderboard", {}, "POST");
    EXPECT_EQ(StatusOf(refused), 405);
    EXPECT_NE(refused.find("\r\nAllow: GET, HEAD\r\n"), std::string::npos) << refused;
}

}  // namespace
}  // namespace grubtide::server
