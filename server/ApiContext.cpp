#include "ApiContext.h"

namespace grubtide::server {

ApiContext::ApiContext(Store& storeIn, BackendConfig configIn)
    : store(storeIn),
      config(std::move(configIn)),
      secrets(config.secretKey),
      passwords(config.hashLimits, config.maxConcurrentHashes, config.secretKey) {}

}  // namespace grubtide::server
