// grubtide-verify: replays one run record headless and prints its verdict as one JSON line,
// {"accepted": bool, "reason": "...", "score": n, "frames": n}. The server's verifier pool runs
// it once per record, the record on standard input, in a sandbox with limits; it links the
// engine and the game so the server need not.
//
//   grubtide-verify [--content DIR] [--scratch DIR] [--max-frames N] [--sandbox] [FILE]
//
// Exit codes: 0 a verdict was printed (accepted or refused), 1 the record could not be read or
// the sandbox not entered, 2 bad arguments, 3 the replay ran out of memory (the pool tries it
// again elsewhere).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "Sandbox.h"
#include "base/TempDir.h"
#include "base/cli/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/runner/Runner.h"
#include "game/replay/RunRecord.h"
#include "game/replay/Verifier.h"

namespace {

constexpr const char* kProgram = "grubtide-verify";
constexpr int kExitOutOfMemory = 3;

std::string Usage() {
    return "Usage: grubtide-verify [options] [FILE]\n"
           "Replays the run record in FILE (default: standard input) and prints the verdict\n"
           "as one JSON line: {\"accepted\", \"reason\", \"score\", \"frames\"}.\n"
           "  --content DIR     content folder (scenes, templates)\n"
           "  --scratch DIR     the only folder the replay may write (default: a new\n"
           "                    temporary folder, removed at the end)\n"
           "  --max-frames N    refuse records of more than N frames\n"
           "  --sandbox         before replaying: reads only the content and the scratch\n"
           "                    folder, writes only the scratch folder, no sockets, no new\n"
           "                    processes, only the system calls a replay needs\n"
           "  --stop-after N    replay only the first N frames (with --dump: to see where a\n"
           "                    replay leaves the recorded game)\n"
           "  --dump FILE       write the state of the last frame replayed to FILE as JSON\n"
           "  --help            show this help\n"
           "  --version         show the version and the git commit of this build\n"
           "Exit status: 0 with a verdict, 1 when the record cannot be read or the sandbox\n"
           "not entered, 2 for bad arguments, 3 when the replay ran out of memory.\n";
}

bool ReadBounded(std::istream& in, std::string* out) {
    // One byte past the limit is enough to know the record is too large.
    const std::size_t limit = grubtide::RunRecord::kMaxBytes + 1;
    out->clear();
    char buffer[65536];
    while (in && out->size() < limit) {
        in.read(buffer, static_cast<std::streamsize>(std::min(sizeof buffer, limit - out->size())));
        out->append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    return !in.bad();
}

// The first of the folders that exists, or "" when none does (the replay then says so).
std::string FirstFolder(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        std::error_code ec;
        if (!folder.empty() && std::filesystem::is_directory(folder, ec)) {
            return folder;
        }
    }
    return {};
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer's check at exit starts a tracing process, which the sandbox forbids; the
// replay's code is leak-checked by the tests that replay in their own process.
extern "C" const char* __lsan_default_options() {
    return "detect_leaks=0";
}
#endif

int main(int argc, char** argv) {
    using namespace grubtide;
    const std::vector<std::string> args(argv + 1, argv + argc);
    CLI::App app;
    cli::Configure(app, kProgram);
    std::string contentDir;
    std::string scratch;
    std::int64_t maxFrames = 0;
    bool sandbox = false;
    std::string file;
    std::string dump;
    std::int64_t stopAfter = 0;
    app.add_option("--content", contentDir)->type_name("DIR");
    app.add_option("--scratch", scratch)->type_name("DIR");
    app.add_option("--max-frames", maxFrames)->type_name("N")->check(CLI::NonNegativeNumber);
    app.add_flag("--sandbox", sandbox)->disable_flag_override();
    app.add_option("--dump", dump)->type_name("FILE");
    app.add_option("--stop-after", stopAfter)->type_name("N")->check(CLI::NonNegativeNumber);
    app.add_option("file", file)->type_name("FILE");
    if (const cli::Parsed parsed = cli::Parse(app, args, kProgram, Usage()); parsed.exitCode) {
        std::fputs(parsed.message.c_str(), *parsed.exitCode == 0 ? stdout : stderr);
        return *parsed.exitCode;
    }

    std::string text;
    bool read = false;
    if (file.empty() || file == "-") {
        read = ReadBounded(std::cin, &text);
    } else {
        std::ifstream in(file, std::ios::binary);
        read = in && ReadBounded(in, &text);
    }
    if (!read) {
        std::fprintf(stderr, "%s: cannot read the record \"%s\"\n", kProgram,
                     file.empty() ? "-" : file.c_str());
        return cli::kExitFailed;
    }

    std::optional<base::TempDir> temporary;
    if (scratch.empty()) {
        temporary.emplace("grubtide-verify");
        scratch = temporary->Path().string();
    }
    // Installed next to the binary first; a build tree falls back to the source tree. Decided
    // before the sandbox, which lets the replay read that folder alone.
    if (contentDir.empty()) {
        const std::string exeDir = engine::ExecutableDir();
        contentDir = FirstFolder({exeDir.empty() ? "" : exeDir + "/" + GRUBTIDE_CONTENT_FROM_BIN,
                                  GRUBTIDE_SOURCE_CONTENT_DIR});
    }
    if (sandbox) {
        std::string error;
        verify::SandboxPaths paths;
        paths.readable = {contentDir.empty() ? scratch : contentDir};
        paths.writable = scratch;
        if (!verify::EnterSandbox(paths, &error)) {
            std::fprintf(stderr, "%s: cannot enter the sandbox: %s\n", kProgram, error.c_str());
            return cli::kExitFailed;
        }
    }

    VerifyOptions options;
    options.version = cli::BuildVersion();
    options.contentDir = contentDir;
    options.prefDir = scratch;
    options.maxFrames = maxFrames;
    options.dumpPath = dump;
    options.stopAfter = stopAfter;
    engine::Log::SetStderr(false);  // the replay's device log is the game's, not ours
    Verdict verdict;
    try {
        verdict = VerifyRun(text, options);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", kProgram);
        return kExitOutOfMemory;
    }
    std::printf("%s\n", verdict.ToJson().c_str());
    std::fflush(stdout);
    return cli::kExitOk;
}
