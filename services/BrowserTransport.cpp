// The browser build's transport: the browser's own XMLHttpRequest, to the page's origin.
//
// The browser build has no threads (see base/WorkerQueueNoThreads.cpp): the services' tasks run
// on the page's main thread between frames, so a request is a synchronous XMLHttpRequest, which
// holds the page until the answer is in. The browser allows no timeout on those, so a request
// ends when the browser gives up on the connection; one the device knows it cannot make (the
// browser reports itself offline) fails at once. An answer that is not the backend's JSON (a
// plain static host answering 404 with a page of its own) counts as no backend at all: status
// 0, as when no server listens, so the game reports it as the network failure it is.
// Run under Node (the headless browser build), there is no network: every request fails.
#include <emscripten.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "BrowserTransport.h"

namespace grubtide::services {

namespace {

// Sends the request; returns the HTTP status, or 0 with the reason. The answer's body, or the
// reason, is left for TakeAnswer.
// clang-format off
EM_JS(int, grubtide_http_send, (const char* method, const char* url, const char* token,
                                const char* body, int maxBytes), {
    const answer = { text: "" };
    Module["grubtideHttpAnswer"] = answer;
    if (typeof XMLHttpRequest === "undefined") {
        answer.text = "no network in this build";
        return 0;
    }
    if (typeof navigator !== "undefined" && navigator.onLine === false) {
        answer.text = "the device is offline";  // Status::kOffline once ServiceCall prefixes it
        return 0;
    }
    const request = new XMLHttpRequest();
    const target = UTF8ToString(url);
    try {
        request.open(UTF8ToString(method), target, false);
        const bearer = UTF8ToString(token);
        if (bearer) {
            request.setRequestHeader("Authorization", "Bearer " + bearer);
        }
        const text = UTF8ToString(body);
        if (text) {
            request.setRequestHeader("Content-Type", "application/json");
        }
        request.send(text ? text : null);
    } catch (e) {
        answer.text = "cannot reach " + target + ": " + (e && e.message ? e.message : e);
        return 0;
    }
    if (request.status === 0) {
        answer.text = "cannot reach " + target;
        return 0;
    }
    const type = request.getResponseHeader("Content-Type") || "";
    if (!type.startsWith("application/json")) {
        answer.text = "no grubtide-server answers at " + location.origin + " (HTTP " +
                      request.status + ")";
        return 0;
    }
    if (lengthBytesUTF8(request.responseText) > maxBytes) {
        answer.text = "the answer is longer than " + maxBytes + " bytes";
        return 0;
    }
    answer.text = request.responseText;
    return request.status;
});

// The text the last send left (body or reason), in memory the caller frees.
EM_JS(char*, grubtide_http_take_answer, (), {
    const answer = Module["grubtideHttpAnswer"];
    Module["grubtideHttpAnswer"] = undefined;
    return allocateUTF8(answer ? answer.text : "");
});
// clang-format on

}  // namespace

BrowserTransport::BrowserTransport(std::string baseUrl) : baseUrl_(std::move(baseUrl)) {
    while (!baseUrl_.empty() && baseUrl_.back() == '/') {
        baseUrl_.pop_back();
    }
}

// A request runs to its end on the page's thread, so nothing is ever in flight here; later
// ones are cut off.
void BrowserTransport::CutOff() {
    cutOff_ = true;
}

TransportResponse BrowserTransport::Send(const TransportRequest& request) {
    if (cutOff_) {
        TransportResponse response;
        response.cutOff = true;
        response.networkError = "cut off: the game is closing";
        return response;
    }
    const std::string url = baseUrl_ + request.target;
    const int limit = static_cast<int>(kMaxResponseBytes);
    TransportResponse response;
    response.status = grubtide_http_send(request.method.c_str(), url.c_str(),
                                         request.bearerToken.c_str(), request.body.c_str(), limit);
    char* text = grubtide_http_take_answer();
    (response.status == 0 ? response.networkError : response.body) = text;
    std::free(text);
    return response;
}

}  // namespace grubtide::services
