// What every request handler works with: the store, the settings, the hashers and the clock.
// Shared by all threads; every member is thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "BackendConfig.h"
#include "HttpMessage.h"
#include "PasswordHasher.h"
#include "Secrets.h"
#include "Store.h"

namespace grubtide::server {

struct ApiContext {
    ApiContext(Store& store, BackendConfig config);

    [[nodiscard]] std::int64_t Now() const { return config.clock(); }

    Store& store;
    const BackendConfig config;
    const SecretHasher secrets;
    PasswordHasher passwords;
};

// A handler step either yields a value or the response that ends the request.
template <typename T>
using Outcome = std::variant<T, Response>;

}  // namespace grubtide::server
