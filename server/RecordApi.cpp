#include "RecordApi.h"

#include <functional>
#include <span>

#include "JsonBody.h"
#include "PathKey.h"
#include "RecordTree.h"
#include "Sessions.h"

namespace grubtide::server::RecordApi {

namespace {

// Thrown from inside an edit to roll it back when the record would grow past its limit.
struct RecordTooLarge {};

using Path = std::span<const std::string>;
// Changes the document and fills the reply; returns false when nothing changed.
using Change = std::function<bool(Json& document, Json& reply)>;

Json ParseStored(const std::string& ownerId, const std::string& text) {
    try {
        return Json::parse(text);
    } catch (const Json::exception&) {
        throw StoreError("the stored record of " + ownerId + " is not valid JSON");
    }
}

Response Edit(ApiContext& context, const std::string& ownerId, const Change& change) {
    Json reply = Json::object();
    try {
        context.store.EditRecord(
            ownerId,
            [&](std::optional<std::string>& text) {
                Json document = text ? ParseStored(ownerId, *text) : Json();
                if (!change(document, reply)) {
                    return RecordChange::kKeep;
                }
                if (document.is_null()) {
                    return text ? RecordChange::kErase : RecordChange::kKeep;
                }
                std::string written = document.dump(-1, ' ', false, Json::error_handler_t::replace);
                if (written.size() > context.config.maxRecordBytes) {
                    throw RecordTooLarge{};
                }
                text = std::move(written);
                return RecordChange::kWrite;
            },
            context.Now());
    } catch (const RecordTooLarge&) {
        return ErrorResponse(413, "The record would be larger than " +
                                      std::to_string(context.config.maxRecordBytes) + " bytes");
    }
    return JsonResponse(200, reply);
}

Response Read(ApiContext& context, const std::string& ownerId, Path path) {
    const std::optional<std::string> text = context.store.ReadRecord(ownerId);
    const Json document = text ? ParseStored(ownerId, *text) : Json();
    const Json* node = FindNode(document, path);
    Json reply = Json::object();
    reply["exists"] = node != nullptr;
    reply["value"] = node != nullptr ? *node : Json();
    return JsonResponse(200, reply);
}

// The body's "value", normalised; `depthBudget` is how many map levels it may add.
Outcome<Json> ValueField(Json& body, std::size_t depthBudget, bool allowEmpty) {
    const auto field = body.find("value");
    if (field == body.end()) {
        return ErrorResponse(400, "Field \"value\" is missing");
    }
    Json value = std::move(*field);
    if (std::string problem = NormalizeValue(value, depthBudget); !problem.empty()) {
        return ErrorResponse(400, problem);
    }
    if (!allowEmpty && (value.is_null() || (value.is_object() && value.empty()))) {
        return ErrorResponse(400, "Field \"value\" must not be null or an empty map");
    }
    return value;
}

Response Set(ApiContext& context, const std::string& ownerId, Path path, Json& body,
             std::size_t depthBudget) {
    Outcome<Json> value = ValueField(body, depthBudget, true);
    if (auto* error = std::get_if<Response>(&value)) {
        return *error;
    }
    return Edit(context, ownerId, [&](Json& document, Json& reply) {
        SetNode(document, path, std::get<Json>(value));
        reply["written"] = true;
        return true;
    });
}

Response Update(ApiContext& context, const std::string& ownerId, Path path, Json& body,
                std::size_t depthBudget) {
    const auto field = body.find("children");
    if (field == body.end() || !field->is_object()) {
        return ErrorResponse(400, "Field \"children\" must be a map");
    }
    if (depthBudget == 0) {
        return ErrorResponse(400, "Invalid value: nested too deeply");
    }
    Json children = Json::object();
    for (auto& [key, child] : field->items()) {
        if (std::string problem = CheckKey(key); !problem.empty()) {
            return ErrorResponse(400, problem);
        }
        // Each child on its own, so a null child stays in the list and removes that child.
        if (std::string problem = NormalizeValue(child, depthBudget - 1); !problem.empty()) {
            return ErrorResponse(400, problem);
        }
        children[key] = std::move(child);
    }
    return Edit(context, ownerId, [&](Json& document, Json& reply) {
        UpdateChildren(document, path, children);
        reply["written"] = true;
        return !children.empty();
    });
}

Response Operation(ApiContext& context, const std::string& ownerId, Path path, Json& body,
                   std::size_t depthBudget) {
    Outcome<std::string> op = TextField(body, "op");
    if (auto* error = std::get_if<Response>(&op)) {
        return *error;
    }
    const std::string& name = std::get<std::string>(op);
    if (name == "max") {
        Outcome<std::int64_t> value = IntegerField(body, "value");
        if (auto* error = std::get_if<Response>(&value)) {
            return *error;
        }
        bool notInteger = false;
        Response response = Edit(context, ownerId, [&](Json& document, Json& reply) {
            const MaxOutcome outcome = SetMax(document, path, std::get<std::int64_t>(value));
            notInteger = outcome == MaxOutcome::kNotInteger;
            reply["changed"] = outcome == MaxOutcome::kRaised;
            if (const Json* stored = FindNode(document, path)) {
                reply["value"] = *stored;
            }
            return outcome == MaxOutcome::kRaised;
        });
        if (notInteger) {
            return ErrorResponse(409, "The stored value is not an integer");
        }
        return response;
    }
    if (name == "createIfAbsent") {
        Outcome<Json> value = ValueField(body, depthBudget, false);
        if (auto* error = std::get_if<Response>(&value)) {
            return *error;
        }
        return Edit(context, ownerId, [&](Json& document, Json& reply) {
            const bool created = CreateIfAbsent(document, path, std::get<Json>(value));
            reply["created"] = created;
            reply["value"] = *FindNode(document, path);
            return created;
        });
    }
    return ErrorResponse(400, "Field \"op\" must be \"max\" or \"createIfAbsent\"");
}

}  // namespace

Response Handle(ApiContext& context, const Request& request, std::string_view rawPath) {
    Outcome<Session> session =
        Authenticate(context, request, {PrincipalKind::kAccount, PrincipalKind::kDevice});
    if (auto* error = std::get_if<Response>(&session)) {
        return *error;
    }
    std::vector<std::string> keys;
    if (std::string problem = ParseKeyPath(rawPath, keys); !problem.empty()) {
        return ErrorResponse(400, problem);
    }
    const std::string& ownerId = std::get<Session>(session).principalId;
    if (keys.size() < 2 || keys[0] != "users" || keys[1] != ownerId) {
        return ErrorResponse(403, "Permission denied");
    }
    const Path below = Path(keys).subspan(2);
    const std::size_t depthBudget = kMaxPathDepth - keys.size();
    if (request.method == "GET") {
        return Read(context, ownerId, below);
    }
    Outcome<Json> body = ParseObjectBody(request);
    if (auto* error = std::get_if<Response>(&body)) {
        return *error;
    }
    Json& fields = std::get<Json>(body);
    if (request.method == "PUT") {
        return Set(context, ownerId, below, fields, depthBudget);
    }
    if (request.method == "PATCH") {
        return Update(context, ownerId, below, fields, depthBudget);
    }
    return Operation(context, ownerId, below, fields, depthBudget);
}

}  // namespace grubtide::server::RecordApi
