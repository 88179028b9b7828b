// How an asynchronous service operation ended: done, failed with a text that says why, or
// cancelled (the service was shut down before the operation could run).
#pragma once

#include <string>
#include <utility>

namespace grubtide::services {

class Status {
public:
    enum class Code { kOk, kFailed, kCancelled };

    [[nodiscard]] static Status Ok() { return Status(Code::kOk, {}); }
    // `error` is shown to people and logged: "Permission denied", "Network error: ...", or
    // the server's own message.
    [[nodiscard]] static Status Failed(std::string error) {
        return Status(Code::kFailed, std::move(error));
    }
    [[nodiscard]] static Status Cancelled() { return Status(Code::kCancelled, {}); }

    [[nodiscard]] bool IsOk() const { return code_ == Code::kOk; }
    [[nodiscard]] bool IsFailed() const { return code_ == Code::kFailed; }
    [[nodiscard]] bool IsCancelled() const { return code_ == Code::kCancelled; }
    [[nodiscard]] Code GetCode() const { return code_; }
    // Empty unless failed.
    [[nodiscard]] const std::string& Error() const { return error_; }

private:
    Status(Code code, std::string error) : code_(code), error_(std::move(error)) {}

    Code code_ = Code::kOk;
    std::string error_;
};

// A status with the operation's value; `value` is meaningful only when the status is ok.
template <typename T>
struct Result {
    Status status = Status::Ok();
    T value{};
};

}  // namespace grubtide::services
