/*
 * Takes in recorded games, hands out tickets for games begun online, and serves runs and score
 * boards as JSON and HTML. An upload passes rate limits, identity, shape and envelope checks
 * before it is stored as a run; the score it claims is kept apart from the score reported once the
 * run is accepted. Ticket and Upload meet in the start of a game: both reduce it to one text with
 * StartText and digest it, so a ticket can be recomputed at upload without having been stored. The
 * board listings and pages read their rows from the store and write nothing.
 */
#include "RunApi.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

#include "GameApi.h"
#include "JsonBody.h"
#include "PathKey.h"
#include "PlayerNames.h"
#include "Secrets.h"
#include "Sessions.h"

namespace grubtide::server::RunApi {

namespace {

constexpr int kRecordFormat = 1;
constexpr std::int64_t kMaxScore = 1'000'000'000;
constexpr std::size_t kRunIdLength = 24;
// Also sets how far back Board looks for the caller's latest run of a board.
constexpr std::size_t kMaxListedRuns = 20;
constexpr std::size_t kDefaultBoardRows = 10;
// Dividing a time by this gives the UTC day number that DayNumber gives for a date.
constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

// `board` is the name in URLs and in the store, `scene` is what a record names, and `title` is
// what people read. Lookups go by board or by scene, so both must differ from mode to mode.
struct Mode {
    const char* board;
    const char* scene;
    const char* title;
};
// The public page lists the modes in this order.
constexpr Mode kModes[] = {
    {"endless", "TestScene", "Endless"},
    {"pizza", "TestScene 1", "Pizza"},
    {"braai", "TestScene 2", "Braai"},
};

// Accepts only real calendar days from the year 2000 on: "2024-02-29" passes, "2023-02-29" does
// not.
bool IsDate(std::string_view date) {
    // The length goes first, because the character tests and the cuts below rely on ten
    // characters.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') {
        return false;
    }
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    const auto number = [](std::string_view text, auto* out) {
        // from_chars stops quietly at the first character that does not fit, so "1x" would read as
        // 1 if the end were not tested.
        const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
        return ec == std::errc() && p == text.data() + text.size();
    };
    if (!number(date.substr(0, 4), &y) || !number(date.substr(5, 2), &m) ||
        !number(date.substr(8, 2), &d)) {
        return false;
    }
    const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m},
                                          std::chrono::day{d}};
    return y >= 2000 && ymd.ok();
}

// Days since 1970-01-01, so "2000-01-01" gives 10957. The date must have passed IsDate: the parse
// results are not looked at and the offsets are fixed.
std::int64_t DayNumber(std::string_view date) {
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    std::from_chars(date.data(), date.data() + 4, y);
    std::from_chars(date.data() + 5, date.data() + 7, m);
    std::from_chars(date.data() + 8, date.data() + 10, d);
    const std::chrono::sys_days days{std::chrono::year_month_day{
        std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}}};
    return days.time_since_epoch().count();
}

// The board of a board name in a URL: a mode, "daily" (today's) or "daily-YYYY-MM-DD".
std::optional<std::string> BoardName(ApiContext& context, std::string_view raw) {
    // Decoded before any comparison. What comes back is always a mode's board or "daily-" with a
    // real date, so no other text from a URL reaches the store as a board name.
    const std::optional<std::string> name = PercentDecode(raw);
    if (!name) {
        return std::nullopt;
    }
    for (const Mode& mode : kModes) {
        if (*name == mode.board) {
            return *name;
        }
    }
    if (*name == "daily") {
        // Resolved on each request, so "daily" moves on to the next board at midnight UTC.
        return "daily-" + UtcDate(context.Now());
    }
    // Whether anyone played that day is not asked: any real date is a board, possibly an empty
    // one.
    if (name->starts_with("daily-") && IsDate(std::string_view(*name).substr(6))) {
        return *name;
    }
    return std::nullopt;
}

// Needs a name as BoardName or CheckRecord makes it. Whatever is not a mode is taken to begin with
// the six characters of "daily-", so "daily-2024-05-01" becomes "Daily 2024-05-01"; a shorter name
// would make substr throw.
std::string BoardTitle(std::string_view board) {
    for (const Mode& mode : kModes) {
        if (board == mode.board) {
            return mode.title;
        }
    }
    return "Daily " + std::string(board.substr(6));
}

const char* StatusName(RunStatus status) {
    switch (status) {
        case RunStatus::kPending:
            return "pending";
        case RunStatus::kVerifying:
            return "verifying";
        case RunStatus::kAccepted:
            // The wire name differs from the enumerator: clients see an accepted run as
            // "verified".
            return "verified";
        case RunStatus::kRefused:
            return "refused";
    }
    // Reached only by a status that none of the cases names.
    return "pending";
}

// What a client learns about a run. The claimed score is always there, while "score" appears only
// once the run is accepted, so a client can tell a claim from a result. The record and the
// player's id are left out.
Json RunJson(const RunRow& run) {
    Json j = Json::object();
    j["runId"] = run.runId;
    j["board"] = run.board;
    j["status"] = StatusName(run.status);
    j["claimedScore"] = run.claimedScore;
    if (run.status == RunStatus::kAccepted) {
        j["score"] = run.score;
    }
    if (run.status == RunStatus::kRefused) {
        j["reason"] = run.reason;
        j["cause"] = run.cause;
    }
    // A check that ended without a verdict (a crash, an out-of-memory kill): the run waits for
    // another verifier, and says why.
    if ((run.status == RunStatus::kPending || run.status == RunStatus::kVerifying) &&
        !run.cause.empty()) {
        j["lastAttempt"] = Json{{"cause", run.cause}, {"reason", run.reason}};
    }
    j["attempts"] = run.attempts;
    j["offline"] = run.offline;
    j["uploadedAt"] = run.uploadedMs;
    return j;
}

// What the server can check of a record without replaying it; the 4xx when that fails.
struct Envelope {
    // The board of the scene, or the day's board when the record names a daily.
    std::string board;
    std::int64_t frames = 0;
    // The score as the record claims it, checked for its range only.
    std::int64_t score = 0;
};

// The start of a record's game as one text: the fields its replay starts from, the numbers as
// the doubles they are read as and the random state in lower case, so that two writings of one
// start are one text (the verifier refuses any other writing of the events and frame times).
std::string StartText(const Json& start) {
    // Returns a pointer into start, or null when the field is missing, so nothing is copied.
    const auto field = [&start](const char* name) -> const Json* {
        const auto it = start.find(name);
        return it == start.end() ? nullptr : &*it;
    };
    const auto number = [](const Json* value) {
        // Reading as double makes 1 and 1.0 the same text. A missing field or one of another type
        // becomes null and is not refused, as this function only names a start and does not judge
        // it.
        return value != nullptr && value->is_number() ? Json(value->get<double>()) : Json();
    };
    const auto text = [](const Json* value) {
        return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
    };
    Json clock = Json::array();
    const Json* clockJson = field("clock");
    // The values go into a list without their names, so the position alone says which is which and
    // a missing one must still push its null.
    for (const char* name :
         {"frame", "scaled", "real", "delta", "unscaledDelta", "timeScale", "accumulator"}) {
        const Json* value = nullptr;
        if (clockJson != nullptr && clockJson->is_object()) {
            const auto it = clockJson->find(name);
            value = it == clockJson->end() ? nullptr : &*it;
        }
        clock.push_back(number(value));
    }
    std::string random = text(field("random"));
    // Only A to F are changed; every other character stays, so a text that is not hexadecimal is
    // kept apart from one that is.
    std::transform(random.begin(), random.end(), random.begin(), [](char c) {
        return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    const Json* pointer = field("pointer");
    // Anything but a list of exactly two counts as no pointer and gives two nulls.
    const bool pair = pointer != nullptr && pointer->is_array() && pointer->size() == 2;
    const Json* heartsMode = field("heartsMode");
    // Changing the order, number or form of these entries changes the digest of every start:
    // tickets already handed out would stop matching, and starts noted in the store would no
    // longer be found.
    Json out = Json::array();
    out.push_back(text(field("scene")));
    out.push_back(text(field("daily")));
    out.push_back(std::move(clock));
    out.push_back(random);
    out.push_back(heartsMode != nullptr && heartsMode->is_boolean() ? *heartsMode : Json());
    out.push_back(number(field("hearts")));
    out.push_back(Json::array(
        {pair ? number(&(*pointer)[0]) : Json(), pair ? number(&(*pointer)[1]) : Json()}));
    return out.dump();
}

std::string StartDigest(const ApiContext& context, const std::string& startText) {
    // The first line differs between starts, tickets and run fingerprints, so the same text
    // digested for one use does not give the digest of another.
    return context.secrets.Digest("run start\n" + startText);
}

// The ticket of a game begun online: bound to its player and its start, and checked without
// being kept (a keyed digest of both).
std::string TicketFor(const ApiContext& context, std::string_view playerId,
                      std::string_view startDigest) {
    std::string text = "run ticket\n";
    // The text holds no time or random part, so the same player and start always give the same
    // ticket while the secret stays the same. That is what lets Upload recompute it.
    text.append(playerId).append("\n").append(startDigest);
    return context.secrets.Digest(text);
}

// Answers 400 when a field is missing or malformed and 422 when a well-formed record is one this
// server does not take. The format is tested first, as it decides how the other fields are to be
// read.
Outcome<Envelope> CheckRecord(ApiContext& context, const Json& record) {
    const BackendConfig::Runs& runs = context.config.runs;
    const auto field = [&](const char* name) -> const Json* {
        const auto it = record.find(name);
        return it == record.end() ? nullptr : &*it;
    };
    const Json* format = field("format");
    if (format == nullptr || !format->is_number_integer()) {
        return ErrorResponse(400, "The record's \"format\" must be a whole number");
    }
    if (format->get<std::int64_t>() != kRecordFormat) {
        return ErrorResponse(422, "Record format " + format->dump() +
                                      " is not known; this server reads format " +
                                      std::to_string(kRecordFormat));
    }
    for (const char* name : {"version", "scene", "events", "frameTimes"}) {
        const Json* text = field(name);
        if (text == nullptr || !text->is_string()) {
            return ErrorResponse(400, std::string("The record's \"") + name + "\" must be a text");
        }
    }
    // The loop above has shown these fields to be present and to be texts, so they are read
    // without another test.
    const std::string version = (*field("version")).get<std::string>();
    if (version != runs.acceptedVersion) {
        // The version comes from the client, so only its first 80 characters are repeated in the
        // message.
        return ErrorResponse(422, "This server checks runs of version " + runs.acceptedVersion +
                                      "; this run was played on version " + version.substr(0, 80) +
                                      ": update the game");
    }
    Envelope envelope;
    const std::string scene = (*field("scene")).get<std::string>();
    // A record never names its board; it follows from the scene, so "TestScene 1" goes to "pizza".
    for (const Mode& mode : kModes) {
        if (scene == mode.scene) {
            envelope.board = mode.board;
        }
    }
    if (envelope.board.empty()) {
        return ErrorResponse(422, "\"" + scene.substr(0, 40) + "\" is not a scene of the game");
    }
    if (const Json* daily = field("daily")) {
        // The date is tested before DayNumber sees it. A "daily" that is present but null is
        // refused as well, since only a missing field means an ordinary run.
        if (!daily->is_string() || !IsDate(daily->get<std::string>()) || scene != "TestScene") {
            return ErrorResponse(400,
                                 "The record's \"daily\" must be a date YYYY-MM-DD of a "
                                 "\"TestScene\" run");
        }
        const std::string date = daily->get<std::string>();
        // Whole days since 1970 in UTC, rounded down by the integer division: 1,000,000,000,000 ms
        // is day 11574.
        const std::int64_t today = context.Now() / kDayMs;
        const std::int64_t day = DayNumber(date);
        // A day's board takes runs until the end of the next UTC day, so a run played offline
        // near midnight still gets there.
        if (day > today) {
            return ErrorResponse(422, "The daily challenge of " + date + " has not begun");
        }
        // With today at 20000, days 20000 and 19999 are taken, 20001 has not begun and 19998 is
        // closed.
        if (day < today - 1) {
            return ErrorResponse(422, "The daily challenge of " + date + " is closed");
        }
        // Replaces the board the scene gave, so a daily run is not ranked on the "endless" board
        // too.
        envelope.board = "daily-" + date;
    }
    const Json* frames = field("frames");
    if (frames == nullptr || !frames->is_number_integer() || frames->get<std::int64_t>() < 1) {
        return ErrorResponse(400, "The record's \"frames\" must be a whole number above 0");
    }
    envelope.frames = frames->get<std::int64_t>();
    // The count is the client's claim and is compared here before the run can join the queue.
    if (envelope.frames > runs.maxFrames) {
        return ErrorResponse(422, "The run has " + std::to_string(envelope.frames) +
                                      " frames, more than the " + std::to_string(runs.maxFrames) +
                                      " this server checks");
    }
    const Json* score = field("score");
    if (score == nullptr || !score->is_number_integer() || score->get<std::int64_t>() < 0 ||
        score->get<std::int64_t>() > kMaxScore) {
        return ErrorResponse(400, "The record's \"score\" must be a whole number from 0 to " +
                                      std::to_string(kMaxScore));
    }
    envelope.score = score->get<std::int64_t>();
    // A board ranks a game's first end panel; what a continue played on is not ranked.
    if (const Json* continues = field("continues"); continues != nullptr &&
                                                    continues->is_number_integer() &&
                                                    continues->get<std::int64_t>() != 0) {
        // A record without "continues", or with 0 there, goes through.
        return ErrorResponse(422,
                             "A game that went on after a continue is not ranked: a board takes "
                             "the record of a game's first end panel");
    }
    return envelope;
}

// Gives the id that the caller's runs and scores are filed under. The session may be a player's or
// an account's, and GameApi::ScoreOwner turns either into that id, so the rest of the code
// compares player ids only.
Outcome<std::string> Caller(ApiContext& context, const Request& request) {
    Outcome<Session> session =
        Authenticate(context, request, {PrincipalKind::kPlayer, PrincipalKind::kAccount});
    if (auto* error = std::get_if<Response>(&session)) {
        return *error;
    }
    return GameApi::ScoreOwner(context, std::get<Session>(session));
}

// Rows of a board from rank `firstRank` on; with `self`, also which row is the caller's.
Json EntriesJson(const std::vector<ScoreEntry>& entries, std::size_t firstRank,
                 std::string_view self) {
    Json list = Json::array();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Json entry = Json::object();
        // Ranks come from the position in the list, not from the score: with firstRank 51 the
        // third row is 53, and two equal scores still get different ranks. The entries must
        // therefore be the store's rows from exactly that rank on.
        entry["rank"] = static_cast<std::int64_t>(firstRank + i);
        entry["displayName"] = ShownPlayerName(entries[i].displayName, entries[i].playerId);
        entry["score"] = entries[i].score;
        entry["runId"] = entries[i].runId;
        // Without a caller the field is left out altogether, instead of being false in each row.
        if (!self.empty()) {
            entry["isSelf"] = entries[i].playerId == self;
        }
        list.push_back(std::move(entry));
    }
    return list;
}

// The boards of the public page: the three modes, then today's daily.
std::vector<std::string> PublicBoards(ApiContext& context) {
    std::vector<std::string> boards;
    for (const Mode& mode : kModes) {
        boards.emplace_back(mode.board);
    }
    boards.push_back("daily-" + UtcDate(context.Now()));
    return boards;
}

}  // namespace

std::string UtcDate(std::int64_t ms) {
    // The division cuts off the time of day: 86,399,999 gives 1970-01-01 and 86,400,000 gives
    // 1970-01-02. It rounds toward zero, so ms must not be negative.
    const std::chrono::sys_days days{std::chrono::days{ms / kDayMs}};
    const std::chrono::year_month_day ymd{days};
    // Ten characters and the closing zero fit for four-digit years; snprintf would cut a longer
    // text short and not write past the end.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

// Covers text between tags as well as values in either kind of quotes. Apply it once only: a
// second pass turns "&lt;" into "&amp;lt;", which a reader would see as "&lt;".
std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Goes from the limits through identity, shape and envelope to the question of whose game it is,
// and asks about the queue last, just before AddRun. Each step returns its own refusal, and no run
// is stored before all have passed. A new run answers 202, one the store already had answers 200.
Response Upload(ApiContext& context, const Request& request) {
    const BackendConfig::Runs& runs = context.config.runs;
    // For good, not for now: a 5xx that a client would retry for ever.
    if (runs.acceptedVersion.empty()) {
        return ErrorResponse(501, "This server checks no runs (it has no verifier)");
    }
    // Without a known address only the limit per player applies; one shared key for all such
    // requests would make them use up each other's share.
    if (!request.clientAddress.empty()) {
        if (auto refusal = OverLimit(context, "runs:addr:" + request.clientAddress, runs.perAddress,
                                     "Too many runs sent from your address; try again",
                                     "run-uploads-address")) {
            return *refusal;
        }
    }
    Outcome<std::string> owner = Caller(context, request);
    if (auto* error = std::get_if<Response>(&owner)) {
        return *error;
    }
    const std::string& playerId = std::get<std::string>(owner);
    // Asked before the body is parsed, so malformed uploads meet this limit too.
    if (auto refusal = OverLimit(context, "runs:id:" + playerId, runs.perIdentity,
                                 "Too many runs sent; try again", "run-uploads-player")) {
        return *refusal;
    }
    Outcome<Json> body = ParseObjectBody(request);
    if (auto* error = std::get_if<Response>(&body)) {
        return *error;
    }
    const Json& json = std::get<Json>(body);
    Outcome<std::string> key = TextField(json, "key");
    if (auto* error = std::get_if<Response>(&key)) {
        return *error;
    }
    if (const std::string problem = CheckKey(std::get<std::string>(key)); !problem.empty()) {
        return ErrorResponse(400, "Field \"key\": " + problem);
    }
    // CheckRecord looks fields up by name, so the record has to be an object before it is called.
    const auto record = json.find("record");
    if (record == json.end() || !record->is_object()) {
        return ErrorResponse(400, "Field \"record\" must be a run record (a JSON object)");
    }
    Outcome<Envelope> envelope = CheckRecord(context, *record);
    if (auto* error = std::get_if<Response>(&envelope)) {
        return *error;
    }
    // Whose game it is: a run ticket says the player began it online; without one (or with
    // one for another player or game) it counts as played offline, and is not taken when
    // another player began that very game online.
    const std::string start = StartText(*record);
    const std::string startDigest = StartDigest(context, start);
    bool online = false;
    if (const auto ticket = record->find("ticket"); ticket != record->end()) {
        if (!ticket->is_string()) {
            return ErrorResponse(400, "The record's \"ticket\" must be a text");
        }
        // Recomputed from the caller's id and this record's own start instead of being looked up.
        // A ticket that does not match is not refused here; it leaves online false, and the next
        // test decides. The comparison takes the same time wherever the texts differ, so its
        // duration tells nothing about the right ticket.
        online = ConstantTimeEquals(ticket->get<std::string>(),
                                    TicketFor(context, playerId, startDigest));
    }
    // Skipped for a matching ticket, because that ticket already ties the start to this player.
    if (!online && context.store.StartedByAnother(startDigest, playerId)) {
        return ErrorResponse(409,
                             "This game was begun online by another player: a run is ranked "
                             "only for the player who played it");
    }
    RunRow run;
    run.runId = RandomId(kRunIdLength);
    run.playerId = playerId;
    run.offline = !online;
    // Covers what was played: the start, the events and the frame times. Player, key and claimed
    // score stay out, so the same game has the same fingerprint whoever sends it. CheckRecord has
    // shown both fields to be texts, without which value() would throw.
    run.fingerprint =
        context.secrets.Digest("run\n" + start + "\n" + record->value("events", std::string()) +
                               "\n" + record->value("frameTimes", std::string()));
    run.board = std::get<Envelope>(envelope).board;
    run.clientKey = std::get<std::string>(key);
    run.claimedScore = std::get<Envelope>(envelope).score;
    run.frames = std::get<Envelope>(envelope).frames;
    // Written anew as compact JSON, and PublicRecord later sends this very text.
    run.record = record->dump();
    // Measured on the compact text and not on the body as it came, so spaces in the upload do not
    // count.
    if (run.record.size() > runs.maxRecordBytes) {
        return ErrorResponse(
            413, "The record is larger than " + std::to_string(runs.maxRecordBytes) + " bytes");
    }
    run.uploadedMs = context.Now();
    // Each player's line is bounded; the queue as a whole only for players already in it, so
    // however many runs a flood left waiting, a player's first run is taken.
    const std::int64_t waiting = context.store.UnfinishedRuns(playerId);
    // A player's own full line is a 429; the full queue of the whole server, below, is a 503.
    if (waiting >= runs.maxUnfinishedPerPlayer) {
        Response busy =
            ErrorResponse(429, "You have " + std::to_string(waiting) +
                                   " runs waiting to be checked; send more once they are checked");
        busy.headers.push_back({"Retry-After", "60"});
        busy.refusal = "runs-waiting-player";
        return busy;
    }
    if (waiting > 0 && context.store.UnfinishedRuns() >= runs.maxUnfinished) {
        Response busy = ErrorResponse(503, "Too many runs are waiting to be checked; try again");
        busy.headers.push_back({"Retry-After", "60"});
        busy.refusal = "runs-waiting";
        return busy;
    }
    bool created = false;
    // The row that comes back need not be the one passed in: created tells a new row from one the
    // store already had.
    const RunRow stored = context.store.AddRun(run, &created);
    // An earlier row may belong to someone else, so its owner is compared before any of it goes
    // into a reply.
    if (stored.playerId != playerId) {
        return ErrorResponse(409,
                             "This run was already sent by another player: a copy of someone "
                             "else's game is not ranked");
    }
    // Called only for a new row and only after it is stored, so whoever is told can already find
    // the run. The callback may be unset.
    if (created && context.runUploaded) {
        context.runUploaded();
    }
    // Sending the same run again is no error: the client gets the run's present state with a 200.
    return JsonResponse(created ? 202 : 200, RunJson(stored));
}

// Registers the start of a game for the caller and returns the ticket Upload will look for. Asking
// again for the same start gives the same player the same ticket, while another player gets a 409.
Response Ticket(ApiContext& context, const Request& request) {
    const BackendConfig::Runs& runs = context.config.runs;
    // The same refusal as in Upload, given before any game is begun that could not be ranked here.
    if (runs.acceptedVersion.empty()) {
        return ErrorResponse(501, "This server checks no runs (it has no verifier)");
    }
    Outcome<std::string> owner = Caller(context, request);
    if (auto* error = std::get_if<Response>(&owner)) {
        return *error;
    }
    const std::string& playerId = std::get<std::string>(owner);
    if (auto refusal = OverLimit(context, "runs:tickets:" + playerId, runs.ticketsPerIdentity,
                                 "Too many games begun; try again", "run-tickets-player")) {
        return *refusal;
    }
    Outcome<Json> body = ParseObjectBody(request);
    if (auto* error = std::get_if<Response>(&body)) {
        return *error;
    }
    const Json& json = std::get<Json>(body);
    const auto start = json.find("start");
    if (start == json.end() || !start->is_object()) {
        return ErrorResponse(400, "Field \"start\" must be the start of a run (a JSON object)");
    }
    const auto scene = start->find("scene");
    // Only the scene is tested. Other fields that are missing or malformed become nulls or empty
    // texts in StartText and are digested that way.
    const bool playScene = scene != start->end() && scene->is_string() &&
                           std::any_of(std::begin(kModes), std::end(kModes), [&](const Mode& mode) {
                               return scene->get<std::string>() == mode.scene;
                           });
    if (!playScene) {
        return ErrorResponse(422, "A run ticket is for a game of a play scene");
    }
    const std::string startDigest = StartDigest(context, StartText(*start));
    if (context.store.StartedByAnother(startDigest, playerId)) {
        return ErrorResponse(409, "Another player began a game from this very start");
    }
    // Noted before the ticket leaves the server, so once a client holds one, an upload of this
    // start by another player can already be recognised.
    context.store.NoteRunStart(startDigest, playerId, context.Now());
    Json reply = Json::object();
    reply["ticket"] = TicketFor(context, playerId, startDigest);
    return JsonResponse(201, reply);
}

Response MyRuns(ApiContext& context, const Request& request) {
    Outcome<std::string> owner = Caller(context, request);
    if (auto* error = std::get_if<Response>(&owner)) {
        return *error;
    }
    Json list = Json::array();
    // Bounded by kMaxListedRuns, with no way to ask for more; a single older run can still be
    // fetched by id through OneRun.
    for (const RunRow& run :
         context.store.PlayerRuns(std::get<std::string>(owner), kMaxListedRuns)) {
        list.push_back(RunJson(run));
    }
    Json reply = Json::object();
    reply["runs"] = std::move(list);
    return JsonResponse(200, reply);
}

Response OneRun(ApiContext& context, const Request& request, std::string_view rawRunId) {
    Outcome<std::string> owner = Caller(context, request);
    if (auto* error = std::get_if<Response>(&owner)) {
        return *error;
    }
    const std::optional<std::string> runId = PercentDecode(rawRunId);
    // An id that cannot be decoded is treated as a run that is not there, so both end in the same
    // 404.
    const std::optional<RunRow> run =
        runId ? context.store.FindRun(*runId) : std::optional<RunRow>();
    // Another player's run is no more visible than one that does not exist.
    if (!run || run->playerId != std::get<std::string>(owner)) {
        return ErrorResponse(404, "No such run");
    }
    return JsonResponse(200, RunJson(*run));
}

// Needs no session, unlike OneRun, and therefore shows accepted runs only.
Response PublicRecord(ApiContext& context, std::string_view rawRunId) {
    const std::optional<std::string> runId = PercentDecode(rawRunId);
    const std::optional<RunRow> run =
        runId ? context.store.FindRun(*runId) : std::optional<RunRow>();
    // Only what a board shows is public: a run waiting or refused is its player's alone, and
    // is answered as a run that does not exist.
    if (!run || run->status != RunStatus::kAccepted || run->record.empty()) {
        return ErrorResponse(404, "No verified run has this id");
    }
    // The name as the boards show it: the linked account's, else the player's.
    std::string name;
    // An account without a display name falls through to the player's own name. If neither is
    // found, ShownPlayerName gets an empty name together with the id.
    if (const std::optional<AccountRow> account = context.store.FindAccountByPlayer(run->playerId);
        account && !account->displayName.empty()) {
        name = account->displayName;
    } else if (const std::optional<PlayerRow> player = context.store.FindPlayer(run->playerId)) {
        name = player->displayName;
    }
    Json head = Json::object();
    head["runId"] = run->runId;
    head["board"] = run->board;
    head["title"] = BoardTitle(run->board);
    head["displayName"] = ShownPlayerName(name, run->playerId);
    head["score"] = run->score;
    head["frames"] = run->frames;
    head["uploadedAt"] = run->uploadedMs;
    // The record goes out as it was stored (JSON written by the upload), not parsed again: a
    // viewer costs the server one read.
    Response response = JsonResponse(200, head);
    // Takes off the closing brace so that the record can go in as the last member: {"score":5}
    // becomes {"score":5,"record":{...}}. This needs JsonResponse to end the body with that brace,
    // and head to have at least one member before the comma.
    response.body.pop_back();
    response.body.append(",\"record\":").append(run->record).append("}");
    response.headers.push_back({"Content-Type", "application/json; charset=utf-8"});
    // A verified record never changes; the name beside it may, so caches keep it briefly.
    response.headers.push_back({"Cache-Control", "public, max-age=60"});
    return response;
}

Response Board(ApiContext& context, const Request& request, std::string_view rawBoard,
               std::string_view query) {
    const std::optional<std::string> board = BoardName(context, rawBoard);
    if (!board) {
        return ErrorResponse(404, "Unknown board");
    }
    std::size_t limit = kDefaultBoardRows;
    if (const std::optional<std::string_view> text = GameApi::QueryValue(query, "limit")) {
        // The whole text must be digits: "10x" stops early, "-1" does not parse as an unsigned
        // number and an empty text is an error. Zero parses and is refused by its own test.
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), limit);
        if (error != std::errc() || end != text->data() + text->size() || limit == 0 ||
            limit > kMaxBoardListing) {
            return ErrorResponse(400, "Query \"limit\" must be a whole number from 1 to " +
                                          std::to_string(kMaxBoardListing));
        }
    }
    std::string self;
    // Without the header the board is public. With it the session has to be valid: a bad one gets
    // its error and not the anonymous listing, so a client notices that it has expired.
    if (request.FindHeader("Authorization")) {
        Outcome<std::string> owner = Caller(context, request);
        if (auto* error = std::get_if<Response>(&owner)) {
            return *error;
        }
        self = std::get<std::string>(owner);
    }
    Json reply = Json::object();
    reply["board"] = *board;
    reply["title"] = BoardTitle(*board);
    // Offset 0 belongs with rank 1; the caller's own row is marked only if it is within the limit.
    reply["entries"] = EntriesJson(context.store.BoardTop(*board, 0, limit), 1, self);
    if (!self.empty()) {
        const std::optional<BoardStanding> standing = context.store.FindStanding(*board, self);
        // Stays an empty object when the caller has no score here, so "self" is present for every
        // signed-in caller. It comes from its own lookup and so also covers a rank below the rows
        // listed.
        Json mine = Json::object();
        if (standing) {
            mine["rank"] = standing->rank;
            mine["score"] = standing->score;
        }
        reply["self"] = std::move(mine);
        // The caller's latest run of this board: still being checked, or refused (and why).
        for (const RunRow& run : context.store.PlayerRuns(self, kMaxListedRuns)) {
            // Runs of other boards are skipped but use up the limit of the list: a run here that
            // is older than the last kMaxListedRuns is not found.
            if (run.board != *board) {
                continue;
            }
            if (run.status == RunStatus::kPending || run.status == RunStatus::kVerifying) {
                reply["checking"] = RunJson(run);
            } else if (run.status == RunStatus::kRefused) {
                reply["refused"] = RunJson(run);
            }
            // Stops at the first run of this board whatever its status. When that one was accepted
            // neither field is set, so an older refusal does not show up beside a newer success.
            break;
        }
    }
    return JsonResponse(200, reply);
}

namespace {

// Where the public pages start: the overview shows each board's best, a board's own pages the
// rest, a page at a time.
constexpr std::size_t kOverviewRows = 10;

// Pages of `rows` (at least 1) for a board of `players`; an empty board has its one page.
std::int64_t PageCount(std::int64_t players, std::size_t rows) {
    const auto n = static_cast<std::int64_t>(rows);
    // Rounds up: 101 players at 50 rows give (101 + 49) / 50 = 3 pages, and 100 players give 2.
    // For 0 players the division gives 0, which max raises to 1.
    return std::max<std::int64_t>(1, (players + n - 1) / n);
}

// The page's frame: plain HTML and inline style. Nothing on it runs, and the policy header
// forbids any script even if a name slipped through unescaped.
std::string PageHead(std::string_view title) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           EscapeHtml(title) +
           "</title><style>"
           "body{margin:0;padding:12px;font-family:sans-serif;background:#fdf6e3;color:#222}"
           "h1{font-size:1.5em;margin:0 0 4px}p.note{margin:0 0 12px;color:#555}"
           "section{max-width:640px;margin:0 auto 20px;background:#fff;border-radius:8px;"
           "padding:8px 12px;box-shadow:0 1px 3px #0002}"
           "h2{font-size:1.2em;margin:4px 0 8px}table{width:100%;border-collapse:collapse;"
           "table-layout:fixed}th,td{padding:4px 6px;text-align:left;border-bottom:1px solid #eee}"
           "th.rank,td.rank{width:3.6em}th.score,td.score{width:6.5em;text-align:right}"
           "td.name{overflow-wrap:anywhere;word-break:break-word}"
           "th.watch,td.watch{width:4.6em;text-align:right}"
           "td.watch a{display:inline-block;padding:10px 2px}"
           "p.empty{color:#777;margin:4px 0}nav{display:flex;justify-content:space-between;"
           "gap:8px;margin:8px 0 0}a{color:#0a5bb5}</style></head><body>\n";
}

// `watch`: the way from the page to the site's watch pages ("watch/", "../watch/"), or empty
// when the server knows of no site that has them (the rows then link nowhere).
std::string TableHtml(const std::vector<ScoreEntry>& entries, std::size_t firstRank,
                      std::string_view watch) {
    // An empty list gets a sentence in place of a table with no rows.
    if (entries.empty()) {
        return "<p class=\"empty\">No verified scores yet.</p>";
    }
    std::string html =
        "<table><thead><tr><th class=\"rank\">#</th><th>Name</th>"
        "<th class=\"score\">Score</th>";
    // The head cell and the row cells depend on the same test, which keeps the columns in line.
    if (!watch.empty()) {
        html += "<th class=\"watch\"></th>";
    }
    html += "</tr></thead><tbody>";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        html += "<tr><td class=\"rank\">" + std::to_string(firstRank + i) +
                "</td><td class=\"name\">" +
                EscapeHtml(ShownPlayerName(entries[i].displayName, entries[i].playerId)) +
                "</td><td class=\"score\">" + std::to_string(entries[i].score) + "</td>";
        if (!watch.empty()) {
            html += "<td class=\"watch\">";
            // A row without a run id keeps its cell but gets no link, as there would be nothing to
            // watch.
            if (!entries[i].runId.empty()) {
                html += "<a href=\"" + EscapeHtml(std::string(watch) + entries[i].runId) +
                        "\">Watch</a>";
            }
            html += "</td>";
        }
        html += "</tr>";
    }
    return html + "</tbody></table>";
}

Response HtmlResponse(std::string html) {
    Response response;
    response.status = 200;
    response.body = std::move(html);
    response.headers.push_back({"Content-Type", "text/html; charset=utf-8"});
    // Forbids loading or running anything except inline style, which has to stay allowed because
    // PageHead writes its rules into a style element. A script, image or outside style sheet added
    // to the pages would be blocked until this line allows it.
    response.headers.push_back(
        {"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'"});
    // Keeps browsers from guessing another content type than the one declared.
    response.headers.push_back({"X-Content-Type-Options", "nosniff"});
    return response;
}

}  // namespace

// One loop serves both forms, so the JSON and the page list the same boards with the same number
// of rows. With json set, each round ends before any HTML for the board is written and the page
// text is thrown away.
Response PublicPage(ApiContext& context, bool json) {
    const std::string today = UtcDate(context.Now());
    Json boards = Json::array();
    std::string html = PageHead("Grubtide leaderboards") +
                       "<section><h1>Grubtide leaderboards</h1><p class=\"note\">Every score "
                       "here was checked by replaying the game that made it. Daily: " +
                       today + " (UTC).</p></section>\n";
    for (const std::string& board : PublicBoards(context)) {
        const std::vector<ScoreEntry> entries = context.store.BoardTop(board, 0, kOverviewRows);
        // The size of the whole board, while entries holds at most kOverviewRows of it.
        const std::int64_t players = context.store.BoardSize(board);
        if (json) {
            Json b = Json::object();
            b["board"] = board;
            b["title"] = BoardTitle(board);
            b["players"] = players;
            b["entries"] = EntriesJson(entries, 1, {});
            boards.push_back(std::move(b));
            continue;
        }
        // The board name is both the section's id, which a link can jump to, and part of the
        // address below. The links are relative to this page, hence "watch/" here and "../watch/"
        // on a board's own page, which lies one level deeper.
        html += "<section id=\"" + EscapeHtml(board) + "\"><h2>" + EscapeHtml(BoardTitle(board)) +
                "</h2>" + TableHtml(entries, 1, context.config.runs.watchPages ? "watch/" : "");
        // An empty board gets no link to its own page. The empty span fills the left side, so the
        // link stands on the right.
        if (players > 0) {
            html += "<nav><span></span><a href=\"leaderboard/" + EscapeHtml(board) + "\">All " +
                    std::to_string(players) + (players == 1 ? " player" : " players") +
                    "</a></nav>";
        }
        html += "</section>\n";
    }
    if (json) {
        Json reply = Json::object();
        reply["today"] = today;
        reply["boards"] = std::move(boards);
        return JsonResponse(200, reply);
    }
    return HtmlResponse(html + "</body></html>\n");
}

// Shows one page of a board, as JSON or HTML. Pages count from 1, and ranks run on from page to
// page.
Response PublicBoardPage(ApiContext& context, std::string_view rawBoard, std::string_view query,
                         bool json) {
    const std::optional<std::string> board = BoardName(context, rawBoard);
    if (!board) {
        return ErrorResponse(404, "Unknown board");
    }
    std::int64_t page = 1;
    if (const std::optional<std::string_view> text = GameApi::QueryValue(query, "page")) {
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), page);
        // The number is signed, so "-3" does parse and is caught by the last test, as is 0.
        if (error != std::errc() || end != text->data() + text->size() || page < 1) {
            return ErrorResponse(400, "Query \"page\" must be a whole number from 1");
        }
    }
    const std::int64_t players = context.store.BoardSize(*board);
    // A configured 0 would have PageCount divide by zero, so a page has at least one row.
    const std::size_t pageRows = std::max<std::size_t>(1, context.config.runs.pageRows);
    const std::int64_t pages = PageCount(players, pageRows);
    // Has to come before the offset is worked out: with page at most pages, the product below
    // cannot exceed the number of players. Page 1 exists even on an empty board, so that is no
    // 404.
    if (page > pages) {
        return ErrorResponse(
            404, "The board has " + std::to_string(pages) + (pages == 1 ? " page" : " pages"));
    }
    // Page 3 at 50 rows starts at offset 100, so its first row has rank 101.
    const auto offset = static_cast<std::size_t>(page - 1) * pageRows;
    const std::vector<ScoreEntry> entries = context.store.BoardTop(*board, offset, pageRows);
    const std::string title = BoardTitle(*board);
    if (json) {
        Json reply = Json::object();
        reply["board"] = *board;
        reply["title"] = title;
        reply["players"] = players;
        reply["page"] = page;
        reply["pages"] = pages;
        reply["entries"] = EntriesJson(entries, offset + 1, {});
        return JsonResponse(200, reply);
    }
    // Both page and pages come from the one board size read above, so the line of text and the
    // links below agree with each other.
    std::string html =
        PageHead(title + " - Grubtide leaderboards") + "<section><h1>" + EscapeHtml(title) +
        "</h1><p class=\"note\">" + std::to_string(players) +
        (players == 1 ? " player" : " players") + ", page " + std::to_string(page) + " of " +
        std::to_string(pages) + ". <a href=\"../leaderboard\">All boards</a></p>" +
        TableHtml(entries, offset + 1, context.config.runs.watchPages ? "../watch/" : "") + "<nav>";
    // The first page has no previous one; an empty span takes the link's place, so that the row's
    // spacing still puts "Next page" on the right. The links hold only a query, which keeps the
    // browser on the same board.
    html += page > 1 ? "<a href=\"?page=" + std::to_string(page - 1) + "\">Previous page</a>"
                     : "<span></span>";
    html += page < pages ? "<a href=\"?page=" + std::to_string(page + 1) + "\">Next page</a>"
                         : "<span></span>";
    return HtmlResponse(html + "</nav></section>\n</body></html>\n");
}

}  // namespace grubtide::server::RunApi
