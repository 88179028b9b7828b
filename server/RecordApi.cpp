/*
 * Answers reads and writes of one owner's record. Handle authenticates the caller, splits the path
 * into keys, requires it to begin with "users" and the caller's own id, and passes the keys below
 * that to Read, Set, Update or Operation. The three writers check the body first and then go
 * through Edit, which runs their change inside the store's EditRecord, measures the growth in
 * bytes and throws out of the edit when a limit is hit. Growth that went through is charged
 * afterwards by ChargeGrowth, using two counters of the context that requests share:
 * unchargedGrowth and storageFullUntilMs.
 */
#include "RecordApi.h"

#include <functional>
#include <span>

#include "ErrorLog.h"
#include "JsonBody.h"
#include "PathKey.h"
#include "RecordTree.h"
#include "Sessions.h"

namespace grubtide::server::RecordApi {

namespace {

// Thrown from inside an edit to roll it back when the record would grow past its limit, or
// grow at all while the server's storage budget is spent.
struct RecordTooLarge {};
struct StorageBudgetSpent {};

// Growth is charged to the store's shared budget in pieces of this size, so that the many
// small writes of play cost no store call of their own.
constexpr std::int64_t kChargeEveryBytes = 64 * 1024;

// Counts `growth` bytes against the server's budget; once it is spent, records stop growing
// for as long as the budget says (in this process once it has charged its share).
void ChargeGrowth(ApiContext& context, std::int64_t growth) {
    const Budget& budget = context.config.serverStoredBytes;
    // An edit that shrinks a record is not credited back, and a budget amount of zero or less
    // turns the charging off.
    if (growth <= 0 || budget.amount <= 0) {
        return;
    }
    // fetch_add returns the sum before the addition, so growth is added once more: 60,000 waiting
    // and 10,000 new make pending 70,000, more than the 65,536 of one piece.
    std::int64_t pending = context.unchargedGrowth.fetch_add(growth) + growth;
    // The exchange takes the whole sum only if it still equals pending. When it fails no byte is
    // lost: this growth is either still in the counter for a later call or went with the sum
    // another thread took.
    if (pending < kChargeEveryBytes ||
        !context.unchargedGrowth.compare_exchange_strong(pending, 0)) {
        return;  // below a piece, or another thread charges it
    }
    const std::int64_t now = context.Now();
    (void)context.store.TakeRate("bytes:server", now, ChargeStep(budget, pending));
    // The answer to the charge is dropped above; this second call, with the peek step, tells how
    // long the budget stays spent.
    const std::int64_t waitMs = context.store.TakeRate("bytes:server", now, PeekStep(budget));
    if (waitMs > 0) {
        // Edit compares this time with its own clock reading, so growing edits are refused from
        // here on without another budget call.
        context.storageFullUntilMs = now + waitMs;
        const std::string what = "warning: the server's cap of " + std::to_string(budget.amount) +
                                 " bytes of record growth an hour is reached";
        context.config.errorLog.Write(what, what + "; writes that grow a record are refused for " +
                                                std::to_string((waitMs + 999) / 1000) + " s");
    }
}

using Path = std::span<const std::string>;
// Changes the record and fills the reply; returns false when nothing changed.
using Change = std::function<bool(RecordRows& rows, Json& reply)>;

// Runs `change` inside one store edit and turns the two limit exceptions into replies; other
// exceptions pass through to the caller. The reply is filled within the edit but sent only after
// EditRecord has returned.
Response Edit(ApiContext& context, const std::string& ownerId, const Change& change) {
    Json reply = Json::object();
    std::int64_t growth = 0;
    const std::int64_t now = context.Now();
    try {
        context.store.EditRecord(
            ownerId,
            [&](RecordRows& rows) {
                const std::int64_t before = rows.Bytes();
                // A change that did nothing leaves before the limits are looked at, so it gets a
                // 200 even on a record that is full.
                if (!change(rows, reply)) {
                    return false;
                }
                if (rows.Bytes() > static_cast<std::int64_t>(context.config.maxRecordBytes)) {
                    throw RecordTooLarge{};
                }
                growth = rows.Bytes() - before;
                // Only growth is held back while the budget is spent: edits that shrink the record
                // or keep its size still pass, so an owner can go on deleting.
                if (growth > 0 && now < context.storageFullUntilMs.load()) {
                    throw StorageBudgetSpent{};
                }
                return true;
            },
            now);
    } catch (const RecordTooLarge&) {
        return ErrorResponse(413, "The record would be larger than " +
                                      std::to_string(context.config.maxRecordBytes) + " bytes");
    } catch (const StorageBudgetSpent&) {
        return ServerCapReached(context.storageFullUntilMs.load() - now,
                                "The server stores no more just now; try again", "server-storage");
    }
    // Reached only when no limit was hit, so a refused edit is never charged. An edit that changed
    // nothing arrives with growth 0, which ChargeGrowth ignores.
    ChargeGrowth(context, growth);
    return JsonResponse(200, reply);
}

// The reply is put together as text: a large value is copied from the stored nodes once,
// never parsed into a JSON tree.
Response Read(ApiContext& context, const std::string& ownerId, Path path) {
    const std::vector<RecordNode> nodes = context.store.ReadRecord(ownerId, NodePath(path));
    Response response;
    response.status = 200;
    // A missing node is an answer and not an error: status 200 with "exists" false.
    response.body = nodes.empty() ? R"({"exists":false,"value":null})"
                                  : R"({"exists":true,"value":)" + NodesToJson(nodes) + "}";
    return response;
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
    // Tested after normalising, because dropping nested empties can empty the whole value:
    // {"a":{"b":null}} has become {} by now.
    if (!allowEmpty && (value.is_null() || (value.is_object() && value.empty()))) {
        return ErrorResponse(400, "Field \"value\" must not be null or an empty map");
    }
    return value;
}

Response Set(ApiContext& context, const std::string& ownerId, Path path, Json& body,
             std::size_t depthBudget) {
    // Null and {} are let through here, since SetNode takes them as the order to remove the node.
    Outcome<Json> value = ValueField(body, depthBudget, true);
    if (auto* error = std::get_if<Response>(&value)) {
        return *error;
    }
    return Edit(context, ownerId, [&](RecordRows& rows, Json& reply) {
        SetNode(rows, path, std::get<Json>(value));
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
    // The children map takes one level itself, so each child gets depthBudget - 1. Without this
    // test that unsigned subtraction would wrap round at 0 and allow almost endless nesting.
    if (depthBudget == 0) {
        return ErrorResponse(400, "Invalid value: nested too deeply");
    }
    Json children = Json::object();
    for (auto& [key, child] : field->get_ref<Json::object_t&>()) {
        // NormalizeValue checks the keys inside a child but not the child's own key, so that is
        // done here.
        if (std::string problem = CheckKey(key); !problem.empty()) {
            return ErrorResponse(400, problem);
        }
        // Each child on its own, so a null child stays in the list and removes that child.
        if (std::string problem = NormalizeValue(child, depthBudget - 1); !problem.empty()) {
            return ErrorResponse(400, problem);
        }
        AppendMember(children, key, std::move(child));
    }
    return Edit(context, ownerId, [&](RecordRows& rows, Json& reply) {
        UpdateChildren(rows, path, children);
        reply["written"] = true;
        // An empty map of children changes nothing, so the edit is reported as unchanged although
        // the reply is still a 200.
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
        // The lambda can only tell Edit whether something changed, so the third outcome travels
        // out through this flag.
        bool notInteger = false;
        Response response = Edit(context, ownerId, [&](RecordRows& rows, Json& reply) {
            std::int64_t stored = 0;
            const MaxOutcome outcome = SetMax(rows, path, std::get<std::int64_t>(value), stored);
            notInteger = outcome == MaxOutcome::kNotInteger;
            // With 7 stored, a value of 5 answers "changed" false and "value" 7; a value of 9
            // answers true and 9.
            reply["changed"] = outcome == MaxOutcome::kRaised;
            if (!notInteger) {
                reply["value"] = stored;
            }
            return outcome == MaxOutcome::kRaised;
        });
        // The edit stored nothing in this case, and the 200 that Edit built for it is replaced.
        if (notInteger) {
            return ErrorResponse(409, "The stored value is not an integer");
        }
        return response;
    }
    if (name == "createIfAbsent") {
        // Null and {} are refused because a node cannot hold them: CreateIfAbsent would answer
        // false as if something were already there.
        Outcome<Json> value = ValueField(body, depthBudget, false);
        if (auto* error = std::get_if<Response>(&value)) {
            return *error;
        }
        bool created = false;
        std::string storedText;  // what is stored afterwards, read inside the same edit
        Response response = Edit(context, ownerId, [&](RecordRows& rows, Json& reply) {
            created = CreateIfAbsent(rows, path, std::get<Json>(value));
            reply["created"] = created;
            storedText =
                created ? std::get<Json>(value).dump(-1, ' ', false, Json::error_handler_t::replace)
                        : NodesToJson(rows.Subtree(NodePath(path)));
            return created;
        });
        // A limit is tested after the lambda's change has run, so created may be true for an edit
        // that was then rolled back. The status therefore decides before created is used.
        if (response.status != 200) {
            return response;
        }
        // Replaces the body Edit made, so that the stored value goes in as text without being
        // parsed.
        response.body = std::string(R"({"created":)") + (created ? "true" : "false") +
                        R"(,"value":)" + storedText + "}";
        return response;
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
    // The size test comes first because the two lookups need it. The comparison uses the parsed
    // keys, not the raw path, so an encoded spelling is judged by what it decodes to.
    if (keys.size() < 2 || keys[0] != "users" || keys[1] != ownerId) {
        return ErrorResponse(403, "Permission denied");
    }
    // A view into keys, which must therefore outlive the calls below.
    const Path below = Path(keys).subspan(2);
    // Levels already used by the path, "users" and the id included, are taken off what a value may
    // add. The subtraction is unsigned and needs keys.size() to be at most kMaxPathDepth.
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
    // Every method other than GET, PUT and PATCH ends up here.
    return Operation(context, ownerId, below, fields, depthBudget);
}

}  // namespace grubtide::server::RecordApi
