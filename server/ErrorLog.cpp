#include "ErrorLog.h"

#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/Text.h"

namespace grubtide::server {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Beyond this many kinds at once, lines are written unsummed: a flood of ever new texts must
// not grow the table.
constexpr std::size_t kMaxKinds = 1000;

}  // namespace

void WriteErrorLog(std::FILE* log, std::string_view line) {
    if (log == nullptr) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::fprintf(log, "%s grubtide-server: %.*s\n", stamp, static_cast<int>(line.size()),
                 line.data());
    std::fflush(log);
}

struct ErrorLog::State {
    struct Spell {
        SteadyClock::time_point start;
        std::int64_t more = 0;  // lines counted, not written
    };

    State(std::FILE* fileIn, std::chrono::milliseconds windowIn) : file(fileIn), window(windowIn) {}
    ~State() {
        const std::lock_guard lock(mutex);
        EndSpells(SteadyClock::now(), true);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Under the lock: writes the sums of the spells that are over (all of them at the end).
    void EndSpells(SteadyClock::time_point now, bool all) {
        for (auto spell = spells.begin(); spell != spells.end();) {
            const auto lasted = now - spell->second.start;
            if (!all && lasted < window) {
                ++spell;
                continue;
            }
            if (spell->second.more > 0) {
                // A spell cut short by the end says how long it really lasted.
                const auto seconds = std::chrono::ceil<std::chrono::seconds>(
                    std::min<SteadyClock::duration>(lasted, window));
                WriteErrorLog(file, "… " + base::WithThousands(spell->second.more) +
                                        " more like this in " +
                                        std::to_string(std::max<std::int64_t>(1, seconds.count())) +
                                        " s: " + spell->first);
            }
            spell = spells.erase(spell);
        }
    }

    std::mutex mutex;
    std::FILE* file;
    const std::chrono::milliseconds window;
    std::unordered_map<std::string, Spell> spells;
};

ErrorLog::ErrorLog(std::FILE* file, std::chrono::milliseconds window)
    : state_(std::make_shared<State>(file, window)) {}

void ErrorLog::Write(std::string_view kind, std::string_view line) const {
    if (!state_ || state_->file == nullptr) {
        return;
    }
    const auto now = SteadyClock::now();
    const std::lock_guard lock(state_->mutex);
    state_->EndSpells(now, false);
    if (const auto spell = state_->spells.find(std::string(kind)); spell != state_->spells.end()) {
        ++spell->second.more;
        return;
    }
    WriteErrorLog(state_->file, line);
    if (state_->spells.size() < kMaxKinds) {
        state_->spells.emplace(kind, State::Spell{now, 0});
    }
}

void ErrorLog::Flush() const {
    if (!state_) {
        return;
    }
    const std::lock_guard lock(state_->mutex);
    state_->EndSpells(SteadyClock::now(), false);
}

}  // namespace grubtide::server
