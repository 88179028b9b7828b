// The HTTP server from hostile clients: the bytes of one connection go to the real HttpServer
// on a loopback port, as a client sends them, and the client then closes its side. What comes
// back must be well-formed HTTP (status lines, headers, bodies of Content-Length bytes; every
// refusal a JSON {"error": ...}; never a 500), and the server must close the connection, not
// leave it hanging, and take the next one. The server runs in this process, so a sanitizer sees
// its parser's every byte.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>
#include <utility>

#include "FuzzTargets.h"
#include "Placeholders.h"
#include "TestServer.h"

namespace grubtide::fuzz {
namespace {

using server::Request;
using server::Response;

// The server with one signed-in account, so requests reach past the authentication check.
struct Fixture {
    Fixture() : server(Options()) {
        Request signUp;
        signUp.method = "POST";
        signUp.target = "/v1/accounts";
        signUp.body = R"({"email":"fuzz@example.com","password":"fuzz fuzz fuzz"})";
        const auto body = nlohmann::json::parse(server.Backend().Handle(signUp).body);
        token = body["token"];
        uid = body["user"]["uid"];
    }

    // A short idle timeout: a request cut short still ends within a second or two, whatever
    // the client's close told the server.
    static server::HttpServerOptions Options() {
        server::HttpServerOptions options;
        options.idleTimeoutSeconds = 2;
        return options;
    }

    testing::TestServer server;
    std::string token;
    std::string uid;
};

struct Exchanged {
    bool connected = false;
    bool closedByServer = false;  // else the guard gave up waiting
    std::string reply;
};

Exchanged Exchange(std::uint16_t port, const std::string& bytes) {
    Exchanged result;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A guard against a hang, well past the idle timeout.
    const timeval guard{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    result.connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (result.connected) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                break;  // the server may refuse and close before it has read everything
            }
            sent += static_cast<std::size_t>(n);
        }
        shutdown(fd, SHUT_WR);
        char buffer[4096];
        while (true) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                result.closedByServer = n == 0 || errno == ECONNRESET;
                break;
            }
            result.reply.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    return result;
}

std::string Shown(std::string_view text) {
    std::string out;
    for (const char c : text.substr(0, 120)) {
        out += c == '\r'                                ? std::string("\\r")
               : c == '\n'                              ? std::string("\\n")
               : (static_cast<unsigned char>(c) < 0x20) ? std::string("?")
                                                        : std::string(1, c);
    }
    return out;
}

// "" when `reply` is a run of well-formed answers; otherwise what is wrong with it. An answer to
// HEAD has its Content-Length but no body: a body is what follows when its length ends the
// reply or meets the next status line.
std::string CheckAnswers(std::string_view reply) {
    std::size_t at = 0;
    while (at < reply.size()) {
        const std::string_view rest = reply.substr(at);
        const std::size_t headEnd = rest.find("\r\n\r\n");
        int status = 0;
        if (!rest.starts_with("HTTP/1.1 ") || rest.size() < 13 ||
            std::from_chars(rest.data() + 9, rest.data() + 12, status).ptr != rest.data() + 12 ||
            rest[12] != ' ') {
            return "an answer without a status line: " + Shown(rest);
        }
        if (headEnd == std::string_view::npos) {
            return "an answer without the end of its headers: " + Shown(rest);
        }
        if (status < 100 || status > 599 || status == 500) {
            return "status " + std::to_string(status) + ": " + Shown(rest);
        }
        const std::string_view head = rest.substr(0, headEnd + 2);
        const std::size_t after = at + headEnd + 4;
        if (status < 200) {  // 100 Continue: a head alone
            at = after;
            continue;
        }
        const std::size_t field = head.find("\r\nContent-Length: ");
        std::size_t length = 0;
        if (field == std::string_view::npos ||
            std::from_chars(head.data() + field + 18, head.data() + head.size(), length).ec !=
                std::errc()) {
            return "an answer without Content-Length: " + Shown(rest);
        }
        const auto startsAnswer = [&](std::size_t i) {
            return i == reply.size() || reply.substr(i).starts_with("HTTP/1.1 ");
        };
        const bool hasBody = after + length <= reply.size() && startsAnswer(after + length);
        if (!hasBody && !startsAnswer(after)) {
            return "Content-Length " + std::to_string(length) +
                   " does not match what follows: " + Shown(rest);
        }
        if (hasBody && status >= 400 &&
            head.find("\r\nContent-Type: application/json") != std::string_view::npos) {
            const auto json = nlohmann::json::parse(reply.substr(after, length), nullptr, false);
            if (!json.is_object() || !json.contains("error") || !json["error"].is_string()) {
                return "a refusal without {\"error\": ...}: " + Shown(rest);
            }
        }
        at = after + (hasBody ? length : 0);
    }
    return "";
}

}  // namespace

std::string FuzzHttp(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    const std::pair<std::string_view, std::string_view> values[] = {{"$TOKEN", fixture.token},
                                                                    {"$UID", fixture.uid}};
    const std::string bytes =
        ReplacePlaceholders(std::string_view(reinterpret_cast<const char*>(data), size), values);
    const Exchanged exchanged = Exchange(fixture.server.Port(), bytes);
    if (!exchanged.connected) {
        return "the server takes no more connections";
    }
    if (!exchanged.closedByServer) {
        return "the server neither answered to the end nor closed within 10 s: " +
               Shown(exchanged.reply);
    }
    return CheckAnswers(exchanged.reply);
}

}  // namespace grubtide::fuzz
