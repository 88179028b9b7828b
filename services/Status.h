// How an asynchronous service operation ended: done, failed with a text that says why, or
// cancelled with a text that says why (the game closed before the operation could run or
// before the server answered). Only a done operation has no text.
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
    // The reason every cancellation gives unless told otherwise.
    static constexpr const char* kClosing = "The game closed before the server answered";
    [[nodiscard]] static Status Cancelled(std::string why = kClosing) {
        return Status(Code::kCancelled, std::move(why));
    }
    // A failure the server refused outright (a 4xx answer other than an expired session or
    // "too many requests", or a 501): sending the same request again cannot succeed.
    [[nodiscard]] static Status Refused(std::string error) {
        Status status(Code::kFailed, std::move(error));
        status.refused_ = true;
        return status;
    }

    [[nodiscard]] bool IsOk() const { return code_ == Code::kOk; }
    [[nodiscard]] bool IsFailed() const { return code_ == Code::kFailed; }
    [[nodiscard]] bool IsCancelled() const { return code_ == Code::kCancelled; }
    // Failed, and retrying it unchanged cannot help (see Refused).
    [[nodiscard]] bool IsRefused() const { return refused_; }
    [[nodiscard]] Code GetCode() const { return code_; }
    // Why it failed or was cancelled; empty only when ok.
    [[nodiscard]] const std::string& Error() const { return error_; }
    // The failure of every call made while the device says it has no network (a browser
    // offline, services/BrowserTransport.cpp): panels tell the player so.
    static constexpr const char* kOffline = "Network error: the device is offline";
    [[nodiscard]] bool IsOffline() const { return error_ == kOffline; }

private:
    Status(Code code, std::string error) : code_(code), error_(std::move(error)) {}

    Code code_ = Code::kOk;
    std::string error_;
    bool refused_ = false;
};

// A status with the operation's value; `value` is meaningful only when the status is ok.
template <typename T>
struct Result {
    Status status = Status::Ok();
    T value{};
};

}  // namespace grubtide::services
