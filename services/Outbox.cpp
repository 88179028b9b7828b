/*
 * Holds posts for the server in memory and in a JSON file, and hands them one at a time to the
 * sender registered for their kind. Pump starts the first entry that is due; the sender's `done`
 * leaves the outcome in the shared block, and a later Pump, or Settle when quitting, takes it out
 * and lets Apply drop, delay or hold the entry. The shared block is the only state other threads
 * touch, always under its mutex; entries_, inFlight_ and the waiting maps have no lock and belong
 * to the main thread. Push saves the file before it changes memory, so a failed write adds
 * nothing.
 */
#include "Outbox.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "base/FileOps.h"

namespace grubtide::services {

namespace {

using Json = nlohmann::ordered_json;

// Parse accepts only this format and version. Raising kVersion without teaching Parse the older
// layout would make Open set existing queues aside as damaged.
constexpr const char* kFormat = "grubtide-outbox";
constexpr int kVersion = 1;

// The queue an entry waits in: its kind within its lane.
std::string QueueOf(const OutboxEntry& entry) {
    // The line break keeps kind "ab" in lane "c" apart from kind "a" in lane "bc".
    return entry.kind + '\n' + entry.lane;
}

// Four 32-bit words, each written as eight hex digits from the lowest four bits up, give a key of
// 32 characters.
std::string RandomKey() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device device;
    std::string key;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t word = device();
        for (int j = 0; j < 8; ++j, word >>= 4) {
            key.push_back(kHex[word & 0xF]);
        }
    }
    return key;
}

// The entries of a file's text; nullopt (with *why) when it is not an outbox file we know.
std::optional<std::pair<std::deque<OutboxEntry>, std::uint64_t>> Parse(const std::string& text,
                                                                       std::string* why) {
    // With exceptions off, broken JSON yields a discarded value, which is not an object and so
    // fails the next check.
    const Json root = Json::parse(text, nullptr, false);
    if (!root.is_object() || root.value("format", std::string()) != kFormat) {
        *why = "not an outbox file";
        return std::nullopt;
    }
    if (!root.contains("version") || !root["version"].is_number_integer() ||
        root["version"].get<int>() != kVersion) {
        *why = "an outbox version this game does not know";
        return std::nullopt;
    }
    const auto next = root.find("next");
    const auto list = root.find("entries");
    if (next == root.end() || !next->is_number_unsigned() || list == root.end() ||
        !list->is_array()) {
        *why = "\"next\" or \"entries\" missing";
        return std::nullopt;
    }
    std::deque<OutboxEntry> entries;
    std::uint64_t highest = 0;
    for (const Json& item : *list) {
        const bool ok = item.is_object() && item.contains("id") &&
                        item["id"].is_number_unsigned() && item.contains("key") &&
                        item["key"].is_string() && item.contains("kind") &&
                        item["kind"].is_string() && item.contains("lane") &&
                        item["lane"].is_string() && item.contains("attempts") &&
                        item["attempts"].is_number_integer() && item.contains("payload");
        // One bad entry rejects the whole file, so a queue is never loaded in part. The payload
        // may be any JSON value; its kind's sender has to judge it.
        if (!ok) {
            *why = "an entry lacks a field";
            return std::nullopt;
        }
        OutboxEntry entry;
        entry.id = item["id"].get<std::uint64_t>();
        entry.key = item["key"].get<std::string>();
        entry.kind = item["kind"].get<std::string>();
        entry.lane = item["lane"].get<std::string>();
        // A negative count in the file is read as no failed tries.
        entry.attempts = std::max<std::int64_t>(0, item["attempts"].get<std::int64_t>());
        entry.payload = item["payload"];
        // Ids must rise strictly: the order of entries is the order of sending, and Apply finds an
        // entry by its id alone.
        if (!entries.empty() && entry.id <= entries.back().id) {
            *why = "entries out of order";
            return std::nullopt;
        }
        highest = entry.id;
        entries.push_back(std::move(entry));
    }
    // The next id always lies above every loaded one, whatever the file says: a stored 5 with a
    // last entry of id 7 gives 8.
    return std::make_pair(std::move(entries), std::max(next->get<std::uint64_t>(), highest + 1));
}

}  // namespace

Outbox::Outbox(std::filesystem::path file) : file_(std::move(file)) {}

Outbox::~Outbox() = default;

std::unique_ptr<Outbox> Outbox::Open(std::filesystem::path file, std::string* problem) {
    problem->clear();
    // The constructor is private, out of make_unique's reach.
    std::unique_ptr<Outbox> outbox(new Outbox(std::move(file)));
    std::error_code ec;
    if (!std::filesystem::exists(outbox->file_, ec)) {
        return outbox;
    }
    std::ifstream in(outbox->file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    // A file that would not open leaves `in` failed and is not parsed; it is set aside below like
    // a damaged one.
    if (!in.fail() || in.eof()) {
        if (auto parsed = Parse(text.str(), &why)) {
            outbox->entries_ = std::move(parsed->first);
            outbox->nextId_ = parsed->second;
            return outbox;
        }
    } else {
        why = "it cannot be read";
    }
    // Kept for a person to look at; the game goes on with an empty queue.
    const std::filesystem::path damaged = outbox->file_.string() + ".damaged";
    // The message names the kept copy only when this rename worked.
    std::filesystem::rename(outbox->file_, damaged, ec);
    *problem = "The outbox " + outbox->file_.string() + " was damaged (" + why + ")" +
               (ec ? "" : "; it is kept as " + damaged.string()) + " and starts empty";
    return outbox;
}

// Registering a kind again replaces its earlier handlers.
void Outbox::Register(std::string kind, OutboxKind handlers) {
    kinds_[std::move(kind)] = std::move(handlers);
}

void Outbox::OnTrouble(std::function<void(const std::string&)> report) {
    trouble_ = std::move(report);
}

void Outbox::Trouble(const std::string& problem) const {
    if (trouble_) {
        trouble_(problem);
    }
}

// Writes the given entries rather than entries_, so callers can save a changed copy before they
// adopt it. `next` is stored apart from the entries so that ids do not start over once the queue
// has emptied.
bool Outbox::Save(const std::deque<OutboxEntry>& entries, std::uint64_t next,
                  std::string* error) const {
    Json list = Json::array();
    for (const OutboxEntry& e : entries) {
        Json item = Json::object();
        item["id"] = e.id;
        item["key"] = e.key;
        item["kind"] = e.kind;
        item["lane"] = e.lane;
        item["attempts"] = e.attempts;
        item["payload"] = e.payload;
        list.push_back(std::move(item));
    }
    Json root = Json::object();
    root["format"] = kFormat;
    root["version"] = kVersion;
    root["next"] = next;
    root["entries"] = std::move(list);
    // A temporary file beside it, synced and renamed over it: a kill never tears the file.
    const std::string dir = file_.has_parent_path() ? file_.parent_path().string() : ".";
    return base::WriteFileAtomic(base::SystemFileOps(), dir, file_.filename().string(),
                                 root.dump(1) + "\n", error);
}

bool Outbox::Push(std::string kind, std::string lane, Json payload, std::string* error) {
    // All changes are made on a copy: if Save fails, entries_ and nextId_ are as before, and an
    // entry chosen to make room is still queued.
    std::deque<OutboxEntry> entries = entries_;
    std::optional<OutboxEntry> dropped;
    if (entries.size() >= kMaxEntries) {
        // Never the one in flight: its outcome still has to find it.
        const auto oldest = std::find_if(entries.begin(), entries.end(), [&](const auto& e) {
            return !inFlight_ || e.id != *inFlight_;
        });
        // There is always one to take, since at most one of the kMaxEntries entries is in flight.
        // If the oldest is in flight, the second oldest goes.
        dropped = *oldest;
        entries.erase(oldest);
    }
    OutboxEntry entry;
    entry.id = nextId_;
    entry.key = RandomKey();
    entry.kind = std::move(kind);
    entry.lane = std::move(lane);
    entry.payload = std::move(payload);
    entries.push_back(std::move(entry));
    // The file already gets the id after this one: pushing entry 1 stores a next id of 2.
    if (!Save(entries, nextId_ + 1, error)) {
        return false;
    }
    entries_ = std::move(entries);
    ++nextId_;
    if (dropped) {
        Trouble("The outbox is full (" + std::to_string(kMaxEntries) + " entries): its oldest, a " +
                dropped->kind + " post, is dropped");
    }
    return true;
}

// Doubles once for each failure after the first and then caps: 1 gives 1 s, 4 gives 8 s, 9 gives
// 256 s, and 10 reaches 512, cut to 300. The loop stops at the cap, so a huge count cannot
// overflow. Zero tries also give 1 s.
std::chrono::seconds Outbox::RetryDelay(std::int64_t attempts) {
    std::int64_t delay = 1;
    for (std::int64_t i = 1; i < attempts && delay < kMaxRetryDelay.count(); ++i) {
        delay *= 2;
    }
    return std::chrono::seconds(std::min(delay, static_cast<std::int64_t>(kMaxRetryDelay.count())));
}

// Only leaves a mark, because laneHeld_ belongs to the main thread; the next Pump clears it there.
void Outbox::Wake() {
    const std::lock_guard lock(shared_->mutex);
    shared_->wake = true;
}

// Runs on the main thread with the shared mutex free, so handlers may call Push or Wake. Only a
// sent or refused entry leaves the queue; after the other outcomes it keeps its place.
void Outbox::Apply(const Finished& finished, double nowSeconds) {
    inFlight_.reset();
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const OutboxEntry& e) { return e.id == finished.id; });
    if (it == entries_.end()) {
        return;  // dropped for room meanwhile
    }
    // A copy, because a handler that calls Push replaces entries_ and would leave a reference
    // dangling.
    const OutboxEntry entry = *it;
    const auto kind = kinds_.find(entry.kind);
    const OutboxKind* handlers = kind != kinds_.end() ? &kind->second : nullptr;
    const OutboxDelivery& d = finished.delivery;
    using Outcome = OutboxDelivery::Outcome;
    switch (d.outcome) {
        case Outcome::kSent:
        case Outcome::kRefused: {
            std::deque<OutboxEntry> rest = entries_;
            rest.erase(rest.begin() + (it - entries_.begin()));
            std::string error;
            if (!Save(rest, nextId_, &error)) {
                // The entry stays in the file and goes once more at the next start.
                Trouble("The outbox could not drop a delivered entry: " + error);
            }
            // The entry leaves memory even when the save failed, so it is not sent again during
            // this run.
            entries_ = std::move(rest);
            if (d.outcome == Outcome::kSent) {
                if (handlers != nullptr && handlers->sent) {
                    handlers->sent(entry);
                }
            } else if (handlers != nullptr && handlers->refused) {
                handlers->refused(entry, d.why);
            }
            break;
        }
        case Outcome::kFailed: {
            // The count is saved so that it survives a restart; if the save fails, the new count
            // still holds for this run.
            it->attempts += 1;
            std::string error;
            if (!Save(entries_, nextId_, &error)) {
                Trouble("The outbox could not count a failed try: " + error);
            }
            const std::chrono::seconds delay = RetryDelay(it->attempts);
            // The whole queue waits, not just this entry. A first failure at 50.0 makes the delay
            // 1 s, so nothing of this kind and lane starts before 51.0.
            queueReadyAt_[QueueOf(entry)] = nowSeconds + static_cast<double>(delay.count());
            if (handlers != nullptr && handlers->failed) {
                // `entry` was copied before the count went up, so the handler gets a copy with the
                // new number.
                OutboxEntry counted = entry;
                counted.attempts = it->attempts;
                handlers->failed(counted, d.why, delay);
            }
            break;
        }
        case Outcome::kHeld:
            // Holds every kind in the lane, unlike a failure, which delays one kind. The try is
            // not counted and the file is not rewritten.
            laneHeld_[entry.lane] = true;
            if (handlers != nullptr && handlers->held) {
                handlers->held(entry, d.why);
            }
            break;
        case Outcome::kCutOff:
            closed_ = true;  // the services are going: start nothing more
            if (handlers != nullptr && handlers->cutOff) {
                handlers->cutOff(entry, d.why);
            }
            break;
    }
}

void Outbox::Pump(double nowSeconds) {
    lastNow_ = nowSeconds;
    std::optional<Finished> finished;
    bool wake = false;
    {
        // The outcome is moved out under the lock and applied after it is released: a handler that
        // called Wake would otherwise lock the same mutex twice.
        const std::lock_guard lock(shared_->mutex);
        finished = std::exchange(shared_->done, std::nullopt);
        wake = std::exchange(shared_->wake, false);
    }
    if (wake) {
        laneHeld_.clear();
    }
    if (finished) {
        Apply(*finished, nowSeconds);
    }
    if (closed_ || inFlight_) {
        return;
    }
    std::map<std::string, bool> passed;  // queues whose first entry is not due: keep their order
    for (const OutboxEntry& entry : entries_) {
        const std::string queue = QueueOf(entry);
        if (passed.count(queue) != 0) {
            continue;
        }
        // Marked before the checks, so that only the first entry of each queue is considered. If
        // the first score of a lane must wait, its later scores are skipped too, but a first entry
        // of another kind in that lane may still go.
        passed[queue] = true;
        const auto kind = kinds_.find(entry.kind);
        if (kind == kinds_.end() || !kind->second.send || laneHeld_[entry.lane]) {
            continue;
        }
        const auto ready = queueReadyAt_.find(queue);
        if (ready != queueReadyAt_.end() && ready->second > nowSeconds) {
            continue;
        }
        inFlight_ = entry.id;
        // `done` holds only a weak pointer, so a sender that finishes after the Outbox is gone
        // does nothing.
        std::weak_ptr<Shared> shared = shared_;
        // `done` only stores the outcome. Even a sender that calls it before returning has its
        // entry settled by the next Pump or Settle, not here.
        kind->second.send(entry, [shared, id = entry.id](OutboxDelivery delivery) {
            if (const auto s = shared.lock()) {
                {
                    const std::lock_guard lock(s->mutex);
                    s->done = Finished{id, std::move(delivery)};
                }
                s->finished.notify_all();
            }
        });
        return;
    }
}

bool Outbox::Settle(std::chrono::milliseconds timeout) {
    if (!inFlight_) {
        return true;
    }
    std::optional<Finished> finished;
    {
        std::unique_lock lock(shared_->mutex);
        // The condition is tested before waiting, so an outcome that arrived before this call is
        // taken at once and stray wake-ups are ignored.
        shared_->finished.wait_for(lock, timeout, [&] { return shared_->done.has_value(); });
        finished = std::exchange(shared_->done, std::nullopt);
    }
    if (finished) {
        // There is no clock here, so a retry delay counts from the time given to the last Pump.
        Apply(*finished, lastNow_);
    }
    return !inFlight_;
}

void Outbox::Close() {
    // Stops only new deliveries; Push still accepts entries and saves them for the next start.
    closed_ = true;
}

bool Outbox::Busy() const {
    return inFlight_.has_value();
}

std::vector<OutboxEntry> Outbox::Entries() const {
    return {entries_.begin(), entries_.end()};
}

}  // namespace grubtide::services
