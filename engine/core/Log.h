// Device log: information, warning and error lines with the game's exact texts.
// Lines go to stderr, optionally to a file, and to any capture a test installs.
// Safe to call from any thread: some service completion handlers only log, off the main thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

[[nodiscard]] const char* LogLevelName(LogLevel level);

struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;
    bool operator==(const LogLine&) const = default;
};

namespace Log {

void Info(std::string_view text);
// One line made of two parts ("First contact with: " and a name), written without building the
// joined text: lines logged in play then cost no allocation.
void Info(std::string_view head, std::string_view tail);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);
void Write(LogLevel level, std::string_view head, std::string_view tail);

// Sends every line to FILE as "info: <text>" (truncates it). Empty path closes the file.
[[nodiscard]] bool OpenFile(const std::string& path);
void CloseFile();
// Quiet stderr (tests and benchmarks); the file and captures still receive lines.
void SetStderr(bool on);
// Where the lines that would go to stderr go instead, as their level and text in two parts
// (the browser hands each line to the page in one call, not character by character through
// its stderr); null: stderr again. Called under the log's lock: a sink must not log.
using Sink = void (*)(LogLevel level, std::string_view head, std::string_view tail);
void SetSink(Sink sink);

}  // namespace Log

// Collects every line written while it lives. Nested captures each see all lines.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] std::vector<LogLine> Lines() const;
    [[nodiscard]] std::vector<std::string> Texts() const;
    [[nodiscard]] bool Contains(std::string_view text) const;
    [[nodiscard]] int Count(std::string_view text) const;
    void Clear();

private:
    int id_ = 0;
};

}  // namespace engine
