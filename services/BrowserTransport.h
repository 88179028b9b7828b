// Transport to the grubtide-server of the page's origin, in the browser build, with the
// browser's own XMLHttpRequest (the browser build's HttpTransport; see BrowserTransport.cpp for
// what the browser allows and what it does not).
#pragma once

#include <cstddef>
#include <string>

#include "Transport.h"

namespace grubtide::services {

class BrowserTransport final : public Transport {
public:
    // `baseUrl` such as "https://grubtide.example" (a trailing "/" is ignored).
    explicit BrowserTransport(std::string baseUrl);

    // Main thread (the browser build has no other). Blocks until the answer is in.
    [[nodiscard]] TransportResponse Send(const TransportRequest& request) override;
    // Nothing is in flight between calls; every later request is cut off.
    void CutOff() override;

    static constexpr std::size_t kMaxResponseBytes = 4 * 1024 * 1024;

private:
    std::string baseUrl_;
    bool cutOff_ = false;
};

}  // namespace grubtide::services
