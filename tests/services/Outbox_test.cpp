// The durable outbox: entries survive reopening and kills, go out in order per kind and lane, are
// retried with growing delays until the server takes or refuses them, and wait for Wake when
// held; a damaged or unwritable file is reported and loses nothing else.
#include "services/Outbox.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "KilledWriter.h"
#include "TestServer.h"

namespace grubtide::services {
namespace {

using Json = nlohmann::ordered_json;
using Outcome = OutboxDelivery::Outcome;
using testing::TempFolder;

// A kind whose sends the test answers by hand, recording what the outbox reported.
struct Recorder {
    std::vector<std::string> sends;   // "lane:n" per try started
    std::vector<std::string> events;  // "sent n", "refused n why", "failed n attempts delay"...
    // The outbox's callback for the send now in flight, empty once Answer has used it. There is
    // one slot for all kinds registered from this Recorder, which is enough because the outbox
    // sends one entry at a time.
    std::function<void(OutboxDelivery)> pending;

    // The handlers capture `this`, so the Recorder must outlive the outbox they are registered
    // with. In the tests it is a fixture member and the outboxes are locals, which go first.
    OutboxKind Kind() {
        OutboxKind kind;
        const auto n = [](const OutboxEntry& e) {
            return std::to_string(e.payload["n"].get<int>());
        };
        kind.send = [this, n](const OutboxEntry& e, std::function<void(OutboxDelivery)> done) {
            sends.push_back(e.lane + ":" + n(e));
            pending = std::move(done);
        };
        kind.sent = [this, n](const OutboxEntry& e) { events.push_back("sent " + n(e)); };
        kind.refused = [this, n](const OutboxEntry& e, const std::string& why) {
            events.push_back("refused " + n(e) + " " + why);
        };
        kind.failed = [this, n](const OutboxEntry& e, const std::string& why,
                                std::chrono::seconds delay) {
            // `attempts` already counts the failure being reported: the first one reads "try 1
            // next in 1".
            events.push_back("failed " + n(e) + " " + why + " try " + std::to_string(e.attempts) +
                             " next in " + std::to_string(delay.count()));
        };
        kind.held = [this, n](const OutboxEntry& e, const std::string& why) {
            events.push_back("held " + n(e) + " " + why);
        };
        return kind;
    }
    void Answer(Outcome outcome, std::string why = {}) {
        ASSERT_TRUE(pending) << "no send in flight";
        // The slot is emptied before the callback runs, so a send started from inside it could
        // store its own callback without being wiped afterwards. The queue shows the outcome after
        // the next Pump or Settle, which is why the tests pump again after answering.
        auto done = std::move(pending);
        pending = nullptr;
        done(OutboxDelivery{outcome, std::move(why)});
    }
};

class OutboxTest : public ::testing::Test {
protected:
    // Each call reads the file anew, so a test can open a second outbox beside the first to see
    // what is really on disk. Only "score" is registered; a test with another kind adds it itself.
    std::unique_ptr<Outbox> Open() {
        std::string problem;
        auto outbox = Outbox::Open(File(), &problem);
        EXPECT_EQ(problem, "");
        outbox->Register("score", recorder.Kind());
        return outbox;
    }
    static void Push(Outbox& outbox, int n, const std::string& lane = "") {
        // A failed ASSERT leaves only this helper, not the test that called it.
        std::string error;
        ASSERT_TRUE(outbox.Push("score", lane, Json{{"n", n}}, &error)) << error;
    }
    static std::vector<int> Numbers(const Outbox& outbox) {
        std::vector<int> out;
        for (const OutboxEntry& e : outbox.Entries()) {
            out.push_back(e.payload["n"].get<int>());
        }
        return out;
    }
    [[nodiscard]] std::filesystem::path File() const { return folder.Path() / "outbox.json"; }

    TempFolder folder;
    Recorder recorder;
};

TEST_F(OutboxTest, EntriesSurviveReopeningWithTheirOrderKeysAndTries) {
    std::vector<OutboxEntry> before;
    {
        auto outbox = Open();
        for (int n = 1; n <= 3; ++n) {
            Push(*outbox, n, n == 2 ? "uid-ann" : "");
        }
        outbox->Pump(0.0);
        recorder.Answer(Outcome::kFailed, "Network error: down");
        // This Pump counts the failure on entry 1 and, as lane "" now has to wait, sends entry 2
        // from Ann's lane. Entry 2 is never answered, so the copy taken next has tries of 1, 0 and
        // 0, and the reopened file must show the same.
        outbox->Pump(0.0);
        before = outbox->Entries();
    }
    auto again = Open();
    const std::vector<OutboxEntry> after = again->Entries();
    ASSERT_EQ(after.size(), 3u);
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].id, before[i].id);
        EXPECT_EQ(after[i].key, before[i].key);
        EXPECT_EQ(after[i].lane, before[i].lane);
        EXPECT_EQ(after[i].payload, before[i].payload);
        EXPECT_EQ(after[i].attempts, i == 0 ? 1 : 0);
    }
    EXPECT_NE(after[0].key, after[1].key);
    Push(*again, 4);
    EXPECT_EQ(again->Entries().back().id, before.back().id + 1) << "ids go on from the file";
}

TEST_F(OutboxTest, LanesGoInOrderAndAFailureHoldsBackOnlyItsOwnLane) {
    auto outbox = Open();
    Push(*outbox, 1);
    Push(*outbox, 2);
    Push(*outbox, 3, "uid-ann");
    outbox->Pump(0.0);
    EXPECT_EQ(recorder.sends, (std::vector<std::string>{":1"}));
    outbox->Pump(0.5);  // one at a time: nothing new while 1 is in flight
    EXPECT_EQ(recorder.sends.size(), 1u);
    recorder.Answer(Outcome::kFailed, "Network error: down");
    outbox->Pump(1.0);  // applies the failure; lane "" waits 1 s, Ann's lane goes
    EXPECT_EQ(recorder.sends, (std::vector<std::string>{":1", "uid-ann:3"}));
    recorder.Answer(Outcome::kSent);
    outbox->Pump(1.5);  // 2 is not sent before 1
    EXPECT_EQ(recorder.sends.size(), 2u);
    // The failure was applied at 1.0 with a delay of 1 s, so entry 1 is due again at 2.0 exactly.
    outbox->Pump(2.0);
    EXPECT_EQ(recorder.sends.back(), ":1");
    recorder.Answer(Outcome::kSent);
    outbox->Pump(2.0);
    EXPECT_EQ(recorder.sends.back(), ":2");
    recorder.Answer(Outcome::kRefused, "Unknown leaderboard");
    // Applies the refusal. A refused entry leaves the queue just as a sent one does, which the
    // empty list below relies on.
    outbox->Pump(2.0);
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"failed 1 Network error: down try 1 next in 1", "sent 3",
                                        "sent 1", "refused 2 Unknown leaderboard"}));
    EXPECT_TRUE(outbox->Entries().empty());
    EXPECT_TRUE(Open()->Entries().empty()) << "delivered entries leave the file too";
}

// A run upload the server keeps failing (a 503 of a server whose queue is full, say) never holds
// back the score posts behind it, and each kind keeps its own order.
TEST_F(OutboxTest, AFailingKindHoldsBackOnlyItsOwnEntries) {
    auto outbox = Open();
    // Both kinds report to the same recorder and all four entries use lane "", so only their kind
    // can keep them apart.
    outbox->Register("run", recorder.Kind());
    std::string error;
    ASSERT_TRUE(outbox->Push("run", "", Json{{"n", 1}}, &error)) << error;
    Push(*outbox, 2);
    ASSERT_TRUE(outbox->Push("run", "", Json{{"n", 3}}, &error)) << error;
    Push(*outbox, 4);
    // Entry 1 fails at 0.0. The Pump at 0.5 applies that and sends 2, the one at 1.0 sends 4, and
    // entry 1 is tried again at 1.5, giving sends of 1, 2, 4, 1 and so on.
    for (double now = 0.0; now < 60.0; now += 0.5) {
        outbox->Pump(now);
        if (recorder.pending) {
            // The labels carry lane and number but no kind, so uploads are known by their numbers,
            // 1 and 3.
            const bool run = recorder.sends.back() == ":1" || recorder.sends.back() == ":3";
            recorder.Answer(run ? Outcome::kFailed : Outcome::kSent, "Server error (HTTP 503)");
        }
    }
    EXPECT_EQ(Numbers(*outbox), (std::vector<int>{1, 3}));
    EXPECT_EQ(std::count(recorder.sends.begin(), recorder.sends.end(), ":3"), 0)
        << "3 waits behind 1";
    EXPECT_EQ(recorder.sends[1], ":2") << "the post goes at the first upload's failure";
    EXPECT_EQ(recorder.sends[2], ":4");
}

TEST_F(OutboxTest, RetriesComeAfterGrowingDelaysUntilTheServerAnswers) {
    // The delay doubles from 1 s, so try 9 waits 256 s; try 10 would wait 512 s and is capped at
    // 300. Forty tries check that the cap still holds where plain doubling would long have
    // outgrown 32 bits.
    const std::pair<std::int64_t, std::int64_t> delays[] = {{1, 1},   {2, 2},    {3, 4},   {4, 8},
                                                            {9, 256}, {10, 300}, {40, 300}};
    for (const auto& [attempts, seconds] : delays) {
        EXPECT_EQ(Outbox::RetryDelay(attempts).count(), seconds) << attempts;
    }
    auto outbox = Open();
    Push(*outbox, 1);
    double now = 0.0;
    for (int attempt = 1; attempt <= 4; ++attempt) {
        outbox->Pump(now);
        ASSERT_EQ(recorder.sends.size(), static_cast<std::size_t>(attempt));
        recorder.Answer(Outcome::kFailed, "Server error (HTTP 503)");
        outbox->Pump(now);  // applied: the next try waits RetryDelay(attempt)
        const double wait = static_cast<double>(Outbox::RetryDelay(attempt).count());
        // Just before the entry is due nothing may go out; the next round's first Pump, at the due
        // time itself, must send it. The waits of 1, 2, 4 and 8 s put the sends at 0, 1, 3, 7 and
        // 15 s.
        outbox->Pump(now + wait - 0.01);
        EXPECT_EQ(recorder.sends.size(), static_cast<std::size_t>(attempt)) << "too early";
        now += wait;
    }
    outbox->Pump(now);
    recorder.Answer(Outcome::kSent);
    outbox->Pump(now);
    EXPECT_EQ(recorder.events.back(), "sent 1");
    EXPECT_EQ(recorder.sends.size(), 5u);
}

TEST_F(OutboxTest, AHeldLaneWaitsForWakeAndACutOffLeavesTheEntryForTheNextStart) {
    auto outbox = Open();
    Push(*outbox, 1, "uid-ann");
    outbox->Pump(0.0);
    recorder.Answer(Outcome::kHeld, "uid-ann is not signed in");
    outbox->Pump(0.0);
    outbox->Pump(1000.0);
    EXPECT_EQ(recorder.sends.size(), 1u) << "held until woken";
    outbox->Wake();
    outbox->Pump(1000.0);
    EXPECT_EQ(recorder.sends.size(), 2u);
    recorder.Answer(Outcome::kCutOff, "The game closed before the server answered");
    // The answer is already in, so a wait of zero is enough. Settle also closes the outbox for new
    // sends, which the Pump after it checks.
    EXPECT_TRUE(outbox->Settle(std::chrono::milliseconds(0)));
    outbox->Pump(2000.0);
    EXPECT_EQ(recorder.sends.size(), 2u) << "nothing starts once the game is closing";
    EXPECT_EQ(Numbers(*Open()), std::vector<int>{1});
    EXPECT_EQ(Open()->Entries().front().attempts, 0) << "neither counts as a failed try";
}

TEST_F(OutboxTest, SettleWaitsForTheDeliveryInFlightFromAnotherThread) {
    auto outbox = Open();
    Push(*outbox, 1);
    outbox->Pump(0.0);
    EXPECT_FALSE(outbox->Settle(std::chrono::milliseconds(10))) << "no answer yet";
    // The answer may come before Settle starts to wait or during the wait; both must give true.
    // The earlier Settle that timed out must not have given up the delivery.
    std::thread answer([&] { recorder.Answer(Outcome::kSent); });
    EXPECT_TRUE(outbox->Settle(std::chrono::seconds(30)));
    answer.join();
    // No Pump follows the answer, so the event and the emptied queue show that Settle leaves the
    // delivery applied.
    EXPECT_EQ(recorder.events, std::vector<std::string>{"sent 1"});
    EXPECT_TRUE(outbox->Entries().empty());
}

TEST_F(OutboxTest, ADamagedFileIsKeptAsideAndTheQueueStartsEmpty) {
    const std::pair<const char*, std::string> files[] = {
        {"not JSON", "{\"format\": \"grubtide-outbox\", \"version\": 1, \"ne"},
        {"another program's", "{\"format\": \"something else\"}"},
        {"a later version", R"({"format": "grubtide-outbox", "version": 2, "next": 1,
                               "entries": []})"},
        {"an entry without its kind",
         R"({"format": "grubtide-outbox", "version": 1, "next": 2,
             "entries": [{"id": 1, "key": "k", "lane": "", "attempts": 0, "payload": {}}]})"},
    };
    for (const auto& [what, text] : files) {
        SCOPED_TRACE(what);
        // Clears the copy set aside in the round before, so the comparison below can only pass on
        // this round's file.
        std::filesystem::remove(folder.Path() / "outbox.json.damaged");
        { std::ofstream(File()) << text; }
        std::string problem;
        auto outbox = Outbox::Open(File(), &problem);
        EXPECT_NE(problem.find("was damaged"), std::string::npos) << problem;
        EXPECT_TRUE(outbox->Entries().empty());
        std::ifstream kept(folder.Path() / "outbox.json.damaged");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), text);
        std::string error;
        // The queue must be usable straight after the damage. No kind is registered on this
        // outbox, and Push is expected to take the entry all the same.
        EXPECT_TRUE(outbox->Push("score", "", Json{{"n", 1}}, &error)) << error;
    }
}

TEST_F(OutboxTest, APushThatCannotBeWrittenAddsNothingAndSaysWhy) {
    auto outbox = Open();
    Push(*outbox, 1);
    // A folder where the temporary file must go: no write can start, not even as root.
    std::filesystem::create_directory(File().string() + ".tmp");
    std::string error;
    EXPECT_FALSE(outbox->Push("score", "", Json{{"n", 2}}, &error));
    EXPECT_NE(error.find("outbox.json.tmp failed: Is a directory"), std::string::npos) << error;
    std::filesystem::remove(File().string() + ".tmp");
    // Memory and file must agree after the failed push: an entry kept only in memory would be lost
    // at the next start although the caller was told it was not added.
    EXPECT_EQ(Numbers(*outbox), std::vector<int>{1});
    EXPECT_EQ(Numbers(*Open()), std::vector<int>{1});
}

// A writer killed with SIGKILL at random moments: every reopening finds a whole file whose
// entries are consecutive pushes, the last of them the last acknowledged push or the one in
// flight. (Past kMaxEntries the oldest make room, so the file stays bounded.)
[[noreturn]] void PushForever(const std::filesystem::path& file, int ackFd) {
    // Each way out has its own exit status: 2 when the file does not open cleanly, 3 when a push
    // fails, 4 when the acknowledgement cannot be written. The test expects a kill, so any of them
    // fails it and shows in the message.
    std::string problem;
    auto outbox = Outbox::Open(file, &problem);
    if (!problem.empty()) {
        _exit(2);
    }
    // Goes on from the last number in the file, so the numbers stay consecutive from one killed
    // writer to the next.
    int n = outbox->Entries().empty() ? 0 : outbox->Entries().back().payload["n"].get<int>();
    for (;;) {
        ++n;
        std::string error;
        if (!outbox->Push("score", "", Json{{"n", n}}, &error)) {
            _exit(3);
        }
        // Sent only after Push has returned true, so a number that was read stands for a push the
        // outbox had reported as done.
        const std::int64_t step = n;
        if (write(ackFd, &step, sizeof step) != sizeof step) {
            _exit(4);
        }
    }
}

TEST_F(OutboxTest, AWriterKilledAtRandomMomentsLeavesAWholeFile) {
    std::mt19937 rng(20261101);
    int acked = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const testing::KilledWriter run =
            testing::KillWriterAtRandom(rng, [&](int ackFd) { PushForever(File(), ackFd); });
        ASSERT_TRUE(run.killed) << "the writer stopped by itself: " << run.status;
        // A writer killed before its first acknowledgement reports no number; the count from the
        // round before then still stands.
        acked = static_cast<int>(run.acked.value_or(acked));

        std::string problem;
        auto outbox = Outbox::Open(File(), &problem);
        ASSERT_EQ(problem, "");
        const std::vector<int> found = Numbers(*outbox);
        ASSERT_FALSE(found.empty());
        // With 41 acknowledged, the file may end in 41, or in 42 if the kill came after the file
        // was written but before the acknowledgement. Ending in 40 would mean a lost push.
        EXPECT_TRUE(found.back() == acked || found.back() == acked + 1) << found.back();
        // Checks steps only, not that the list starts at 1, because the oldest entries may have
        // been dropped.
        for (std::size_t i = 1; i < found.size(); ++i) {
            ASSERT_EQ(found[i], found[i - 1] + 1) << "at " << i;
        }
        EXPECT_LE(found.size(), Outbox::kMaxEntries);
        // Takes the file's last number, not the acknowledged one: if 42 was on disk with only 41
        // acknowledged, the next writer starts at 43, and the check has to count from 42.
        acked = found.back();
    }
}

}  // namespace
}  // namespace grubtide::services
