// The server's error log: one line per event, "<UTC time> grubtide-server: <what>".
//
// An outage makes the same failure on every request, thousands of lines a second: ErrorLog sums
// them. Of the lines of one kind, the first is written and the others of the next 10 s are only
// counted, then written as one line, "… 1,204 more like this in 10 s: <kind>". Lines of other
// kinds go on being written meanwhile.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string_view>

namespace grubtide::server {

// Writes `line` with its time stamp and flushes, so a crash right after loses nothing; a null
// log writes nothing.
void WriteErrorLog(std::FILE* log, std::string_view line);

// A handle on one log file and its sums: copies share both, and writing through a const one
// writes all the same (as through a const pointer). Thread-safe. The file is not
// closed by it; it must outlive every copy.
class ErrorLog {
public:
    static constexpr std::chrono::seconds kWindow{10};

    // Writes nothing.
    ErrorLog() = default;
    explicit ErrorLog(std::FILE* file, std::chrono::milliseconds window = kWindow);

    // `line`, unless a line of the same `kind` was written within the window (then counted).
    void Write(std::string_view kind, std::string_view line) const;
    // A line that is its own kind.
    void Write(std::string_view line) const { Write(line, line); }

    // Writes the sums of the windows that have ended. Writing does so too; call it now and
    // then (the server does every second) so a sum is not held back once the lines stop.
    void Flush() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace grubtide::server
