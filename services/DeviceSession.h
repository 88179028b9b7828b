// The session of this device, which owns the record "users/<deviceId>". The device registers
// once with its id and a secret kept in the preference folder; later sessions must bring the
// same secret, so no other client can take over the device's record.
//
// The session is opened lazily, on the first record operation that needs it, on that
// operation's worker thread, and opened again when the server reports it expired.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "CredentialSource.h"
#include "Status.h"
#include "Transport.h"

namespace grubtide::services {

class DeviceSession final : public CredentialSource {
public:
    // `deviceId` is the platform's unique identifier, which must be usable as a record key;
    // `secret` comes from LoadOrCreateSecret().
    DeviceSession(std::shared_ptr<Transport> transport, std::string deviceId, std::string secret);

    // The secret stored in `file` (mode 0600), created with 32 random bytes on first use.
    // Throws std::runtime_error naming the file when it cannot be read or written.
    [[nodiscard]] static std::string LoadOrCreateSecret(const std::filesystem::path& file);

    [[nodiscard]] const std::string& DeviceId() const { return deviceId_; }

    // Opens a session now (blocking). Fails with the server's message, e.g. "Wrong device
    // secret" when another client registered this id first.
    [[nodiscard]] Status Open();

    [[nodiscard]] std::optional<Result<std::string>> TokenFor(std::string_view ownerId) override;
    [[nodiscard]] std::optional<std::string> AnyToken() override;
    void TokenRejected(std::string_view token) override;

private:
    std::shared_ptr<Transport> transport_;
    std::string deviceId_;
    std::string secret_;
    std::mutex mutex_;  // held across Open() so concurrent callers open one session
    std::string token_;
};

}  // namespace grubtide::services
