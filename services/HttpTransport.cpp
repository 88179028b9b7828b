/*
 * Sends each request with a curl easy handle borrowed from a pool and returned afterwards, so that
 * its open connections can serve later requests. Send blocks its caller until the transfer ends;
 * simultaneous Sends each hold a handle of their own, and mutex_ guards only the pool. Curl opens
 * and closes sockets through callbacks that keep one list for all handles. CutOff, called from
 * another thread, sets a flag and shuts down the listed sockets, which makes the blocked Sends
 * return. Nothing clears that flag, so every later Send is answered as cut off without touching
 * the network.
 */
#include "HttpTransport.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <set>

namespace grubtide::services {

namespace {

// Global set-up has to come before the first easy handle; call_once keeps transports built on
// several threads from running it twice.
void InitCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Where Collect puts the answer: `body` is the response Send is filling, and `limit` bounds the
// whole body, not one chunk.
struct Sink {
    std::string* body = nullptr;
    std::size_t limit = 0;
};

// Curl calls this once per chunk, so the size check adds what has already arrived. With a limit of
// 4194304 bytes and 4194300 collected, a chunk of 10 is turned away, while a chunk of 4 just fits.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto& sink = *static_cast<Sink*>(user);
    const std::size_t bytes = size * count;
    if (sink.body->size() + bytes > sink.limit) {
        return 0;  // makes curl fail the transfer with a write error
    }
    sink.body->append(data, bytes);
    return bytes;
}

// CURLOPT_XFERINFOFUNCTION, about once a second and whenever data moves: stops a transfer
// whose socket CutOff could not reach in time (one still connecting).
int StopWhenCutOff(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// The cutOff mark lets a caller tell closing down from an ordinary network failure, which carries
// only networkError.
TransportResponse CutOffResponse() {
    TransportResponse response;
    response.cutOff = true;
    response.networkError = "cut off: the game is closing";
    return response;
}

}  // namespace

// The list of open sockets, shared by the curl callbacks on the sending threads and by CutOff;
// `mutex` guards `open`.
struct HttpTransport::Sockets {
    std::mutex mutex;
    std::set<curl_socket_t> open;
    const std::atomic<bool>* cutOff = nullptr;

    // CURLOPT_OPENSOCKETFUNCTION: opens the socket curl asks for and keeps it on the list.
    static curl_socket_t Open(void* self, curlsocktype, curl_sockaddr* address) {
        auto& sockets = *static_cast<Sockets*>(self);
        const std::lock_guard lock(sockets.mutex);
        // Checked under the lock because CutOff sets the flag before it takes this lock: either
        // the flag is seen here, or the new socket is already listed when ShutDownAll walks the
        // list.
        if (sockets.cutOff->load()) {
            return CURL_SOCKET_BAD;
        }
        const curl_socket_t fd =
            ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (fd != CURL_SOCKET_BAD) {
            sockets.open.insert(fd);
        }
        return fd;
    }
    // CURLOPT_CLOSESOCKETFUNCTION.
    static int Close(void* self, curl_socket_t fd) {
        auto& sockets = *static_cast<Sockets*>(self);
        {
            // Off the list before it is closed: once closed, the number may be given to an
            // unrelated file, which ShutDownAll would then shut down.
            const std::lock_guard lock(sockets.mutex);
            sockets.open.erase(fd);
        }
        return ::close(fd);
    }
    // Ends every transfer on them at once; curl still closes them itself.
    void ShutDownAll() {
        // The lock is held for the whole walk, so no listed socket can be closed, and its number
        // reused, in between.
        const std::lock_guard lock(mutex);
        for (const curl_socket_t fd : open) {
            (void)::shutdown(fd, SHUT_RDWR);
        }
    }
};

// Owns one easy handle together with its cached connections. `curl` is null when curl_easy_init
// fails, which Send checks.
struct HttpTransport::Handle {
    Handle() : curl(curl_easy_init()) {}
    ~Handle() { curl_easy_cleanup(curl); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    CURL* curl = nullptr;
};

HttpTransport::HttpTransport(std::string baseUrl, HttpTransportOptions options)
    : baseUrl_(std::move(baseUrl)), options_(options), sockets_(std::make_unique<Sockets>()) {
    // Open reads the flag through this pointer, so it must be set before any transfer starts.
    sockets_->cutOff = &cutOff_;
    InitCurl();
    while (!baseUrl_.empty() && baseUrl_.back() == '/') {
        baseUrl_.pop_back();
    }
}

HttpTransport::~HttpTransport() {
    // Members are destroyed in reverse order of declaration, sockets_ ahead of idle_, so without
    // this the closing connections would call into a freed list.
    idle_.clear();  // their connections close through Sockets::Close, so before sockets_ goes
}

// Takes the handle returned last, whose connection is the likeliest to be still open. A new one is
// made, outside the lock, only when the pool is empty, so the pool grows no larger than the most
// Sends ever running at once.
std::unique_ptr<HttpTransport::Handle> HttpTransport::Take() {
    {
        const std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            std::unique_ptr<Handle> handle = std::move(idle_.back());
            idle_.pop_back();
            return handle;
        }
    }
    return std::make_unique<Handle>();
}

void HttpTransport::Give(std::unique_ptr<Handle> handle) {
    const std::lock_guard lock(mutex_);
    idle_.push_back(std::move(handle));
}

void HttpTransport::CutOff() {
    cutOff_ = true;
    sockets_->ShutDownAll();
}

TransportResponse HttpTransport::Send(const TransportRequest& request) {
    if (cutOff_) {
        return CutOffResponse();
    }
    TransportResponse response;
    std::unique_ptr<Handle> handle = Take();
    CURL* curl = handle->curl;
    // This handle is not given back, so the pool never holds one without a curl handle.
    if (curl == nullptr) {
        response.networkError = "cannot start an HTTP client";
        return response;
    }
    // Reset keeps the handle's open connections for reuse but forgets every option.
    curl_easy_reset(curl);
    const std::string url = baseUrl_ + request.target;
    // Curl keeps pointers to errorText, sink, the header list and request.body rather than copies,
    // so all of them must live until curl_easy_perform returns.
    char errorText[CURL_ERROR_SIZE] = {};
    Sink sink{&response.body, options_.maxResponseBytes};

    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Accept: application/json");
    // An empty Expect stops curl from waiting for "100 Continue" on every body.
    headers = curl_slist_append(headers, "Expect:");
    if (!request.body.empty()) {
        headers = curl_slist_append(headers, "Content-Type: application/json");
    }
    std::string authorization;
    if (!request.bearerToken.empty()) {
        authorization = "Authorization: Bearer " + request.bearerToken;
        headers = curl_slist_append(headers, authorization.c_str());
    }

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keys travel percent-encoded and the server judges them; never let curl rewrite "..".
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    // Keeps curl from using signals for its timeouts, which would not suit a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options_.totalTimeoutMs);
    // A redirect is returned to the caller with its own status, such as 302, and is not followed.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &Sockets::Open);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, sockets_.get());
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &Sockets::Close);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, sockets_.get());
    // Curl leaves the progress callback off by default; without this line StopWhenCutOff would
    // never be called.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &StopWhenCutOff);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &cutOff_);
    if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        // CUSTOMREQUEST changes only the method word; POSTFIELDS is what makes curl send a body.
        // The explicit size lets a body contain zero bytes, and an empty one goes out with length
        // 0.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
    }

    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    // Only a failed transfer is reported as cut off; an answer that arrived whole just before
    // CutOff is still delivered.
    if (result != CURLE_OK && cutOff_) {
        Give(std::move(handle));
        return CutOffResponse();
    }
    if (result != CURLE_OK) {
        // Part of the body may have arrived before the failure; it is dropped so that nobody
        // parses half an answer.
        response.status = 0;
        response.body.clear();
        response.networkError = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
        Give(std::move(handle));
        return response;
    }
    // Curl writes a long here, so an int would not do. HTTP errors also come this way: a 404 is a
    // completed transfer with status 404.
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    Give(std::move(handle));
    return response;
}

}  // namespace grubtide::services
