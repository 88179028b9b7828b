/*
 * Sends each log line to stderr or a sink, to an optional file and to every open capture. The free
 * functions and the LogCapture objects all work on the one state behind State(), under its mutex,
 * and every line ends up in the three-argument Write. That mutex is not recursive, so nothing
 * called while it is held may log or touch a capture.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace engine {

namespace {

struct LogState {
    std::mutex mutex;
    std::FILE* file = nullptr;
    bool toStderr = true;
    Log::Sink sink = nullptr;
    int nextCaptureId = 1;
    std::map<int, std::vector<LogLine>> captures;
};

// Built on first use, so code that logs during static initialisation finds it ready.
LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

namespace Log {

void Write(LogLevel level, std::string_view text) {
    Write(level, text, {});
}

void Write(LogLevel level, std::string_view head, std::string_view tail) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    const char* name = LogLevelName(level);
    // A string_view need not end in a zero byte, so its length goes to printf as the precision of
    // %.*s, which must be an int.
    const int headSize = static_cast<int>(head.size());
    const int tailSize = static_cast<int>(tail.size());
    // The sink obeys the same switch as stderr: SetStderr(false) silences both.
    if (s.toStderr && s.sink != nullptr) {
        s.sink(level, head, tail);
    } else if (s.toStderr) {
        std::fprintf(stderr, "%s: %.*s%.*s\n", name, headSize, head.data(), tailSize, tail.data());
    }
    if (s.file != nullptr) {
        std::fprintf(s.file, "%s: %.*s%.*s\n", name, headSize, head.data(), tailSize, tail.data());
        // Flushed per line, so the lines before a crash are already out of the process.
        std::fflush(s.file);
    }
    for (auto& [id, lines] : s.captures) {
        std::string text(head);
        text.append(tail);
        lines.push_back({level, std::move(text)});
    }
}

void Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Info(std::string_view head, std::string_view tail) {
    Write(LogLevel::Info, head, tail);
}
void Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

bool OpenFile(const std::string& path) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file != nullptr) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    if (path.empty()) {
        return true;
    }
    // On failure the file stays null and Write skips it.
    s.file = std::fopen(path.c_str(), "w");
    return s.file != nullptr;
}

void CloseFile() {
    (void)OpenFile("");
}

void SetStderr(bool on) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.toStderr = on;
}

void SetSink(Sink sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.sink = sink;
}

}  // namespace Log

LogCapture::LogCapture() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    id_ = s.nextCaptureId++;
    // Indexing creates the empty entry that Write appends to from now on.
    s.captures[id_];
}

LogCapture::~LogCapture() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.captures.erase(id_);
}

std::vector<LogLine> LogCapture::Lines() const {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    return s.captures[id_];
}

std::vector<std::string> LogCapture::Texts() const {
    std::vector<std::string> out;
    // Loops over a copy, so the lock is already released here.
    for (auto& line : Lines()) {
        out.push_back(line.text);
    }
    return out;
}

bool LogCapture::Contains(std::string_view text) const {
    return Count(text) > 0;
}

int LogCapture::Count(std::string_view text) const {
    int n = 0;
    for (auto& line : Lines()) {
        // Matches whole texts at any level: "abc" does not count for "ab".
        n += line.text == text ? 1 : 0;
    }
    return n;
}

void LogCapture::Clear() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.captures[id_].clear();
}

}  // namespace engine
