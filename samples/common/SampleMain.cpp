/*
 * Turns a sample's command line into runner options and runs its scene with them. The parser
 * writes straight into `run` and `frames`; the sample then supplies the scene, content and
 * components, and two callbacks provide the window and the headless screenshots.
 */
#include "SampleMain.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/cli/CommandLine.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/runner/Runner.h"
#include "engine/sdl/OffscreenCapture.h"
#include "engine/sdl/SdlPlatform.h"

namespace samples {

int RunSample(int argc, char** argv, const Sample& sample) {
    namespace cli = grubtide::cli;
    const std::string usage = std::string("Usage: ") + sample.program +
                              " [--headless] [--frames N] [--seed S] [--script FILE]\n"
                              "       [--dump FILE] [--log FILE] [--screenshot FILE] [--help] "
                              "[--version]\n";
    engine::RunnerOptions run;
    // -1 stands for not given: the option takes no negative number, so --frames 0 is still passed
    // on, and without the option the runner's default stays.
    std::int64_t frames = -1;
    CLI::App app;
    cli::Configure(app, sample.program);
    // Refuses a value on the flag, as in --headless=false.
    app.add_flag("--headless", run.headless)->disable_flag_override();
    app.add_option("--frames", frames)->type_name("N")->check(CLI::NonNegativeNumber);
    app.add_option("--seed", run.seed)->type_name("S");
    app.add_option("--script", run.scriptPath)->type_name("FILE");
    app.add_option("--dump", run.dumpPath)->type_name("FILE");
    app.add_option("--log", run.logPath)->type_name("FILE");
    app.add_option("--screenshot", run.screenshotPath)->type_name("FILE");
    // Leaves out the program name, so argc must be at least 1.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // An exit code means there is nothing to run. Text that goes with success is written to
    // stdout, errors to stderr.
    if (const cli::Parsed parsed = cli::Parse(app, args, sample.program, usage); parsed.exitCode) {
        std::fputs(parsed.message.c_str(), *parsed.exitCode == cli::kExitOk ? stdout : stderr);
        return *parsed.exitCode;
    }
    if (frames >= 0) {
        run.frames = frames;
    }
    run.scene = sample.scene;
    run.contentDir = sample.contentDir;
    run.assetsDir = GRUBTIDE_SAMPLE_ASSETS_DIR;

    engine::RunnerSetup setup;
    setup.app.name = sample.program;
    setup.app.envPrefix = "GRUBTIDE_SAMPLE_";
    setup.app.title = sample.program;
    setup.registerComponents = sample.registerComponents;
    // Holds the sample by reference, which is sound because engine::Run returns before RunSample
    // does.
    setup.windowPlatform = [&sample](const engine::RunnerOptions& options, std::string*) {
        engine::WindowOptions window;
        window.title = sample.program;
        window.assetsDir = options.assetsDir;
        return engine::CreateSdlPlatform(window);
    };
    setup.headlessCapture = [](engine::Engine& engine, const engine::RunnerOptions& options,
                               const std::string& path, std::string* error) {
        engine::CaptureOptions capture;
        capture.assetsDir = options.assetsDir;
        return engine::CaptureOffscreen(engine, capture, path, error);
    };
    // `run` is moved from here and must not be read afterwards.
    const engine::RunResult result = engine::Run(std::move(run), setup);
    // The message is printed whatever the exit code is.
    if (!result.message.empty()) {
        std::fprintf(stderr, "%s\n", result.message.c_str());
    }
    return result.exitCode;
}

}  // namespace samples
