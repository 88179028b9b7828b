// A fixed set of threads that share themselves between the clients that have work waiting,
// instead of serving the work in the order it came: the password workers of the HTTP server.
// A client that sends a hundred sign-ins waits for its own; one that sends one is next.
//
// Work is posted under a key (the client's address) and a subkey (the account it names). The
// next task goes to the key with the fewest tasks waiting, and among keys with as many to the
// one whose last turn is longest ago (round robin between equals); within a key, its subkeys
// take turns, each in the order posted. So a flood from one address or many pushes back
// neither a client that asks once nor, within the flooding address, other accounts: the more
// a client has waiting, the later its turn. Each key may have `perKey` tasks waiting: past
// it, Post refuses and the caller answers at once. What all keys together have waiting is the
// caller's to bound (the HTTP server's: one per connection, and a deadline): a total here
// would be filled by the flood and turn away the client that sent one sign-in, the very one
// the order is for.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace grubtide::server {

class FairQueue {
public:
    // Starts `threads` threads (at least one); `perKey` is at least 1.
    FairQueue(unsigned threads, std::size_t perKey);
    // Runs what is queued, then ends the threads.
    ~FairQueue();
    FairQueue(const FairQueue&) = delete;
    FairQueue& operator=(const FairQueue&) = delete;

    enum class Posted { kQueued, kKeyFull };

    // Queues `task` (which must not throw); any thread. Refused when this key has `perKey`
    // tasks waiting (kKeyFull); the task is then dropped.
    [[nodiscard]] Posted Post(const std::string& key, const std::string& subkey,
                              std::function<void()> task);

private:
    struct Subkey {
        std::string name;
        std::deque<std::function<void()>> tasks;
    };
    struct Key {
        std::deque<Subkey> turns;  // subkeys with work, the next one first
        std::size_t waiting = 0;
        std::uint64_t since = 0;  // when it last had a turn, or got work after none
    };
    // Keys with work, the next one first: fewest waiting, then longest since its turn.
    using Order = std::set<std::tuple<std::size_t, std::uint64_t, std::string>>;

    void Work();
    // Under the lock: the next task in turn (there must be one).
    std::function<void()> TakeNext();

    const std::size_t perKey_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::unordered_map<std::string, Key> keys_;
    Order order_;
    std::uint64_t clock_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace grubtide::server
