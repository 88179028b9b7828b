/*
 * Turns operations on database paths into HTTP calls against the server's record endpoint. A
 * reference builds a JSON body and passes it to its Send(), which queues a task on the database's
 * worker. There Execute() picks a token, makes the call and returns an outcome, which the
 * operation's own handler converts into the result type its caller expects. Credential sources are
 * asked when the task runs, so a token is chosen at that moment and not when the operation was
 * started.
 */
#include "CloudDatabase.h"

namespace grubtide::services {

namespace {

using Json = nlohmann::ordered_json;

// Keys are encoded one at a time before being joined, so the slashes added here mark the levels:
// {"users", "42"} gives "/v1/db/users/42" if encoding leaves both keys unchanged. An empty path
// gives "/v1/db/".
std::string RecordTarget(const std::vector<std::string>& path) {
    std::string target = "/v1/db/";
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i > 0) {
            target += '/';
        }
        target += EncodeKey(path[i]);
    }
    return target;
}

}  // namespace

DatabaseReference::DatabaseReference(std::shared_ptr<CloudDatabase> database,
                                     std::vector<std::string> path)
    : database_(std::move(database)), path_(std::move(path)) {}

DatabaseReference DatabaseReference::Child(std::string_view path) const {
    // Extends a copy, so this reference keeps its own path. Every slash ends a key, even an empty
    // one: "a/b" adds two keys, "" adds one empty key, and "a/" adds "a" and an empty key.
    std::vector<std::string> keys = path_;
    while (true) {
        const std::size_t slash = path.find('/');
        keys.emplace_back(path.substr(0, slash));
        if (slash == std::string_view::npos) {
            break;
        }
        path.remove_prefix(slash + 1);
    }
    return DatabaseReference(database_, std::move(keys));
}

std::string DatabaseReference::Key() const {
    return path_.empty() ? std::string() : path_.back();
}

std::string DatabaseReference::Path() const {
    std::string joined;
    for (std::size_t i = 0; i < path_.size(); ++i) {
        joined += (i > 0 ? "/" : "") + path_[i];
    }
    return joined;
}

void DatabaseReference::Send(std::string method, Json body,
                             std::function<void(const CallOutcome&)> finish) const {
    if (database_ == nullptr) {
        finish(CallOutcome{Status::Failed("Database is not available"), 0, nullptr});
        return;
    }
    auto database = database_;
    // The task owns copies of the database pointer and the path, because the reference that
    // started it may be gone by the time it runs.
    const bool posted = database->worker_.Post(
        [database, path = path_, method = std::move(method), body = std::move(body), finish] {
            finish(database->Execute(path, method, body));
        });
    // `finish` was copied into the task rather than moved, so it is still callable here when the
    // queue refuses the task.
    if (!posted) {
        finish(CallOutcome{Status::Cancelled(), 0, nullptr});
    }
}

void DatabaseReference::SetValue(Value value, StatusCallback done) const {
    Json body = Json::object();
    body["value"] = value.ToJson();
    Send("PUT", std::move(body), [done](const CallOutcome& outcome) {
        if (done) {
            done(outcome.status);
        }
    });
}

void DatabaseReference::UpdateChildren(Value::Map children, StatusCallback done) const {
    Json body = Json::object();
    body["children"] = Value(std::move(children)).ToJson();
    Send("PATCH", std::move(body), [done](const CallOutcome& outcome) {
        if (done) {
            done(outcome.status);
        }
    });
}

void DatabaseReference::SetMax(std::int64_t value,
                               std::function<void(const Result<MaxResult>&)> done) const {
    Json body = Json::object();
    body["op"] = "max";
    body["value"] = value;
    Send("POST", std::move(body), [done](const CallOutcome& outcome) {
        Result<MaxResult> result{outcome.status, {}};
        if (outcome.status.IsOk()) {
            result.value.changed = outcome.body.value("changed", false);
            const auto stored = outcome.body.find("value");
            // `stored` keeps its default of 0 when the answer has no integer "value"; the
            // operation still counts as successful.
            if (stored != outcome.body.end() && stored->is_number_integer()) {
                result.value.stored = stored->get<std::int64_t>();
            }
        }
        if (done) {
            done(result);
        }
    });
}

void DatabaseReference::CreateIfAbsent(Value value,
                                       std::function<void(const Result<bool>&)> done) const {
    Json body = Json::object();
    body["op"] = "createIfAbsent";
    body["value"] = value.ToJson();
    Send("POST", std::move(body), [done](const CallOutcome& outcome) {
        Result<bool> result{outcome.status, false};
        if (outcome.status.IsOk()) {
            result.value = outcome.body.value("created", false);
        }
        if (done) {
            done(result);
        }
    });
}

void DatabaseReference::GetValueOnce(std::function<void(const Result<DataSnapshot>&)> done) const {
    Send("GET", nullptr, [done, key = Key()](const CallOutcome& outcome) {
        Result<DataSnapshot> result{outcome.status, {}};
        if (outcome.status.IsOk()) {
            const auto value = outcome.body.find("value");
            const bool exists = outcome.body.value("exists", false);
            // A null Value is how a snapshot expresses a missing node, so Exists() is also false
            // when the answer says "exists" but carries no "value".
            result.value = DataSnapshot(
                key, exists && value != outcome.body.end() ? Value::FromJson(*value) : Value());
        }
        if (done) {
            done(result);
        }
    });
}

std::shared_ptr<CloudDatabase> CloudDatabase::Create(
    std::shared_ptr<Transport> transport,
    std::vector<std::shared_ptr<CredentialSource>> credentials) {
    return std::shared_ptr<CloudDatabase>(
        new CloudDatabase(std::move(transport), std::move(credentials)));
}

CloudDatabase::CloudDatabase(std::shared_ptr<Transport> transport,
                             std::vector<std::shared_ptr<CredentialSource>> credentials)
    : transport_(std::move(transport)), credentials_(std::move(credentials)) {}

CloudDatabase::~CloudDatabase() {
    // Tasks hold the database too, so the last owner can be a task and this can run on the worker
    // itself; Shutdown() does not wait in that case.
    worker_.Shutdown();
}

void CloudDatabase::Shutdown() {
    worker_.Shutdown();
}

DatabaseReference CloudDatabase::RootReference() {
    return DatabaseReference(shared_from_this(), {});
}

CallOutcome CloudDatabase::Execute(const std::vector<std::string>& path, const std::string& method,
                                   const Json& body) {
    // Only paths of the form users/<id>/... have an owner: {"users", "42", "score"} gives "42",
    // while {"users"} or the root gives an empty owner id.
    const std::string owner = (path.size() >= 2 && path[0] == "users") ? path[1] : std::string();
    const std::string target = RecordTarget(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::shared_ptr<CredentialSource> source;
        std::string token;
        for (const auto& candidate : credentials_) {
            if (std::optional<Result<std::string>> owned = candidate->TokenFor(owner)) {
                // The first source that claims the record decides. If it cannot supply a token,
                // its reason is returned without sending anything, and later sources are not
                // tried.
                if (!owned->status.IsOk()) {
                    return CallOutcome{owned->status, 0, nullptr};
                }
                source = candidate;
                token = owned->value;
                break;
            }
        }
        if (source == nullptr) {
            // Nobody here owns that record: send what we have so the server says why not.
            for (const auto& candidate : credentials_) {
                if (std::optional<std::string> any = candidate->AnyToken()) {
                    token = *any;
                    break;
                }
            }
        }
        CallOutcome outcome = CallBackend(*transport_, method, target, token, body);
        // Without an owning source there is nobody to renew the token, so even a 401 is final
        // here.
        if (outcome.httpStatus != 401 || source == nullptr) {
            return outcome;
        }
        // The rejection must be reported before asking again; a source that caches its token, as
        // DeviceSession does, would otherwise hand back the same one.
        source->TokenRejected(token);
        std::optional<Result<std::string>> renewed = source->TokenFor(owner);
        // An unchanged token would only be refused again, so the server's 401 is returned. With a
        // new one, the next pass fetches it again through TokenFor().
        if (!renewed || !renewed->status.IsOk() || renewed->value == token) {
            return outcome;
        }
    }
    // Reached when both attempts got a 401 although the source offered a different token after
    // each.
    return CallOutcome{Status::Failed("Session could not be renewed"), 0, nullptr};
}

}  // namespace grubtide::services
