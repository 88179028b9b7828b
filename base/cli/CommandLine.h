// The command-line conventions of grubtide, grubtide-server and grubtide-artgen, on CLI11:
//   - options take their value as the next argument or after '=' (--port 8080, --port=8080);
//   - an option given twice, an unknown option or a stray argument is refused;
//   - --help prints the program's usage (stdout), --version its version line;
//   - exit codes: 0 done (also --help, --version), 1 failed at run time, 2 bad arguments, with
//     "<program>: <what is wrong>" and then the usage on stderr.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace grubtide::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// "<project version> (git <commit>)", e.g. "0.1 (git 0123456789ab)": the build a run record
// names, and the one its verifier must be.
[[nodiscard]] std::string BuildVersion();
// "<program> <project version> (git <commit>)", e.g. "grubtide 0.1 (git 0123456789ab)".
[[nodiscard]] std::string VersionLine(std::string_view program);

// A CLI11 app set up with the conventions above; add the program's options to it.
void Configure(CLI::App& app, std::string_view program);

struct Parsed {
    // Set when the program should stop now with this code: --help, --version or bad arguments.
    std::optional<int> exitCode;
    std::string message;  // for stdout when the code is 0, else stderr
};

// Parses `args` (without the program name). Bad arguments give kExitUsage and
// "<program>: <what>\n\n<usage>".
[[nodiscard]] Parsed Parse(CLI::App& app, std::span<const std::string> args,
                           std::string_view program, const std::string& usage);

// The usage-error outcome for a check of the program's own after parsing.
[[nodiscard]] Parsed UsageError(std::string_view program, const std::string& what,
                                const std::string& usage);

// A value that is itself an option ("--scene --headless"): CLI11 would take it as the value.
[[nodiscard]] bool LooksLikeOption(const std::string& value);

}  // namespace grubtide::cli
