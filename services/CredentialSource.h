// Something that holds sessions owning records "users/<id>": the account service (the signed-in
// user's record) and a device session (the device-id record). The cloud database asks its
// sources, in order, for a token for the record an operation touches.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Status.h"

namespace grubtide::services {

class CredentialSource {
public:
    virtual ~CredentialSource() = default;

    // nullopt when this source has no session owning "users/<ownerId>"; otherwise the bearer
    // token, or the reason none could be had. Called on service worker threads; may block (a
    // device session opens itself on first use).
    [[nodiscard]] virtual std::optional<Result<std::string>> TokenFor(std::string_view ownerId) = 0;

    // Any token this source holds, for a request that no source owns: the server then refuses
    // it with "Permission denied" rather than "Sign-in required".
    [[nodiscard]] virtual std::optional<std::string> AnyToken() = 0;

    // The server refused `token` as unknown or expired; a source that can get a new one drops it.
    virtual void TokenRejected(std::string_view token) { (void)token; }
};

}  // namespace grubtide::services
