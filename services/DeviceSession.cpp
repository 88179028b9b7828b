/*
 * Supplies bearer tokens for the one record named by the device id, opening a session with the
 * server when no token is cached. TokenRejected() clears the cached token, which makes the next
 * TokenFor() call Open() again.
 */
#include "DeviceSession.h"

#include "ServiceCall.h"
#include "base/SecretFile.h"

namespace grubtide::services {

DeviceSession::DeviceSession(std::shared_ptr<Transport> transport, std::string deviceId,
                             std::string secret)
    : transport_(std::move(transport)),
      deviceId_(std::move(deviceId)),
      secret_(std::move(secret)) {}

std::string DeviceSession::LoadOrCreateSecret(const std::filesystem::path& file) {
    return base::LoadOrCreateSecretFile(file);
}

Status DeviceSession::Open() {
    const std::lock_guard lock(mutex_);
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["deviceId"] = deviceId_;
    body["secret"] = secret_;
    const CallOutcome outcome = CallBackend(*transport_, "POST", "/v1/devices/session", {}, body);
    if (!outcome.status.IsOk()) {
        return outcome.status;
    }
    const auto token = outcome.body.find("token");
    if (token == outcome.body.end() || !token->is_string()) {
        return Status::Failed("Bad answer from the server");
    }
    // Assigned only after the answer has been checked, so a failed Open() leaves the earlier token
    // in place.
    token_ = token->get<std::string>();
    return Status::Ok();
}

std::optional<Result<std::string>> DeviceSession::TokenFor(std::string_view ownerId) {
    if (ownerId != deviceId_) {
        return std::nullopt;
    }
    {
        // The lock ends with this block because Open() takes the same mutex, which is not
        // recursive.
        const std::lock_guard lock(mutex_);
        if (!token_.empty()) {
            return Result<std::string>{Status::Ok(), token_};
        }
    }
    Status opened = Open();
    if (!opened.IsOk()) {
        return Result<std::string>{std::move(opened), {}};
    }
    const std::lock_guard lock(mutex_);
    return Result<std::string>{Status::Ok(), token_};
}

std::optional<std::string> DeviceSession::AnyToken() {
    const std::lock_guard lock(mutex_);
    return token_.empty() ? std::nullopt : std::optional<std::string>(token_);
}

void DeviceSession::TokenRejected(std::string_view token) {
    const std::lock_guard lock(mutex_);
    // Compared first so that a late refusal cannot drop a newer token: if "t1" has already been
    // replaced by "t2", a rejection of "t1" changes nothing.
    if (token_ == token) {
        token_.clear();
    }
}

}  // namespace grubtide::services
