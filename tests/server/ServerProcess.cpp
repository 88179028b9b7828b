/*
 * Runs a server binary as a child process and talks to it over loopback with plain sockets. The
 * constructor forks, reads the child's first output through a pipe and takes the port from it;
 * HttpCall and OpenIdleConnection are then given that port and share one connect helper. The
 * process methods all turn on pid_, which is positive while there is a child to signal and reap,
 * and -1 once Stop or Kill has reaped it.
 */
#include "ServerProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace grubtide::testing {

// Each flag and its value are separate elements, because each element becomes one argv entry of
// the child.
const std::vector<std::string> ServerProcess::kNoLimits = {"--access-log",
                                                           "off",
                                                           "--address-rate",
                                                           "0",
                                                           "--identity-rate",
                                                           "0",
                                                           "--new-identities-per-hour",
                                                           "0",
                                                           "--connections-per-address",
                                                           "0"};

namespace {

// A socket from `source` (or any local address), connected to 127.0.0.1:`port`; -1 on failure.
int Connect(std::uint16_t port, const char* source) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (source != nullptr) {
        // The port stays 0, so the kernel picks a free one and only the address is fixed.
        sockaddr_in from{};
        from.sin_family = AF_INET;
        // A client that cannot take its own address is not that client: no connection.
        if (inet_pton(AF_INET, source, &from.sin_addr) != 1 ||
            bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            close(fd);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval guard{10, 0};  // against a hang, not a speed check
    // The limit holds for each recv, not for the whole reply; when it runs out, recv returns -1
    // and the read loop in HttpCall ends.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int OpenIdleConnection(std::uint16_t port, const char* source) {
    return Connect(port, source);
}

HttpReply HttpCall(std::uint16_t port, const std::string& method, const std::string& target,
                   const std::string& token, const std::string& body, const char* source,
                   const std::string& extraHeaders) {
    const int fd = Connect(port, source);
    HttpReply reply;
    if (fd >= 0) {
        // With "Connection: close" the end of the stream marks the end of the reply, so the loop
        // below needs no length parsing.
        std::string request = method + " " + target + " HTTP/1.1\r\nHost: x\r\n" +
                              "Connection: close\r\nContent-Type: application/json\r\n";
        if (!token.empty()) {
            request += "Authorization: Bearer " + token + "\r\n";
        }
        request += extraHeaders;
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        std::string raw;
        char buffer[4096];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            raw.append(buffer, static_cast<std::size_t>(n));
        }
        const std::size_t headEnd = raw.find("\r\n\r\n");
        if (raw.rfind("HTTP/1.1 ", 0) == 0 && headEnd != std::string::npos) {
            // "HTTP/1.1 " is 9 characters long, so "HTTP/1.1 404 Not Found" gives 404. A reply cut
            // off before its blank line never gets here and keeps status 0.
            reply.status = std::stoi(raw.substr(9, 3));
            reply.head = raw.substr(0, headEnd + 2);
            reply.body = raw.substr(headEnd + 4);
        }
        close(fd);
    }
    return reply;
}

ServerProcess::ServerProcess(const std::string& binary, const std::string& database,
                             const std::vector<std::string>& arguments) {
    int out[2] = {-1, -1};
    if (pipe(out) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> argv = {binary, "--port", "0", "--db", database};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    // The pointers refer into argv's strings, so argv must not change from here to execv.
    for (std::string& arg : argv) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    // Taken before the fork: if the parent dies before the child's prctl call, no death signal
    // comes, but getppid() no longer matches.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // A test that dies (an abort, a crash) takes its servers with it: a server left
        // running keeps the test's output open and ctest would wait on it for good.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
            _exit(127);
        }
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        setenv("GRUBTIDE_SERVER_SECRET", "one secret for every process of the test", 1);
        execv(binary.c_str(), pointers.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    // Without this close, the parent's own write end would keep the pipe open, and readLine would
    // hang on a child that died silently.
    close(out[1]);
    const auto readLine = [&] {
        std::string text;
        char c = 0;
        // Reading single bytes leaves whatever follows the newline in the pipe for the next call.
        while (read(out[0], &c, 1) == 1 && c != '\n') {
            text += c;
        }
        return text;
    };
    // "grubtide-server listening on http://127.0.0.1:PORT (...)", then with a metrics port
    // "grubtide-server metrics on http://127.0.0.1:PORT/metrics".
    const std::string line = readLine();
    if (std::find(arguments.begin(), arguments.end(), "--metrics-port") != arguments.end()) {
        const std::string metrics = readLine();
        const std::size_t colon = metrics.rfind(':');
        if (metrics.find("metrics on") != std::string::npos && colon != std::string::npos) {
            // stoi stops at the first non-digit, so "40123/metrics" gives 40123.
            metricsPort_ = static_cast<std::uint16_t>(std::stoi(metrics.substr(colon + 1)));
        }
    }
    close(out[0]);
    const std::size_t colon = line.rfind(':');
    if (line.find("listening on") == std::string::npos || colon == std::string::npos) {
        // A throwing constructor runs no destructor, so the child is reaped here. After a failed
        // fork pid_ is -1, the line is empty, and Kill does nothing.
        Kill();
        throw std::runtime_error("grubtide-server did not start: " + line);
    }
    port_ = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
}

ServerProcess::~ServerProcess() {
    Kill();
}

void ServerProcess::Signal(int signal) const {
    // The guard matters: kill(-1, ...) would signal every process this user may signal.
    if (pid_ > 0) {
        kill(pid_, signal);
    }
}

// Returns the raw waitpid status, so exit code 3 comes back as 768 and needs WEXITSTATUS; -1 means
// there was no child to stop.
int ServerProcess::Stop() {
    int status = -1;
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    return status;
}

void ServerProcess::Kill() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        // Once reaped, the pid may be reused, so the destructor must not signal it again.
        pid_ = -1;
    }
}

}  // namespace grubtide::testing
