// grubtide-artgen: writes the game's generated sprites, sounds and manifest into a folder.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "ArtGenerator.h"
#include "base/cli/CommandLine.h"

namespace {

constexpr const char* kProgram = "grubtide-artgen";

constexpr const char* kUsage =
    "Usage: grubtide-artgen --out DIR [--help] [--version]\n"
    "  Writes sprites/*.png, sounds/*.wav and manifest.json under DIR.\n"
    "  --out DIR    the folder to write (made when missing)\n"
    "  --help       show this text\n"
    "  --version    show the version and the git commit of this build\n"
    "Exit status: 0 written, 1 failed (the folder cannot be written), 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
    namespace cli = grubtide::cli;
    CLI::App app;
    cli::Configure(app, kProgram);
    std::string out;
    app.add_option("--out", out)->type_name("DIR")->required();
    // The program's own name is skipped; only the arguments after it are parsed.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A set exitCode means the run ends here, on success as well as on error. Text that goes with
    // kExitOk is normal output for stdout; the rest goes to stderr.
    if (const cli::Parsed parsed = cli::Parse(app, args, kProgram, kUsage); parsed.exitCode) {
        (*parsed.exitCode == cli::kExitOk ? std::cout : std::cerr) << parsed.message;
        return *parsed.exitCode;
    }
    // required() makes sure the option was given, not that its value is usable. An empty value, or
    // one that looks like another option, is refused before any drawing starts.
    if (out.empty() || cli::LooksLikeOption(out)) {
        std::cerr << cli::UsageError(kProgram, "--out needs a folder", kUsage).message;
        return cli::kExitUsage;
    }
    try {
        const artgen::AssetSet assets = artgen::GenerateAssets();
        // Every surface is gone by now; drop Cairo's and fontconfig's caches so leak checkers
        // (GRUBTIDE_SANITIZE builds run this tool) stay quiet.
        cairo_debug_reset_static_data();
        // This follows Cairo's reset because Cairo's cached fonts hold fontconfig objects, which
        // must be released before fontconfig shuts down.
        FcFini();
        // Writing starts only once all assets have been generated, so an exception while drawing
        // leaves the folder untouched. One thrown here ends in the same handler and exit code.
        assets.WriteTo(std::filesystem::path(out));
        std::cout << kProgram << ": wrote " << assets.Assets().size() << " files to " << out
                  << "\n";
    } catch (const std::exception& error) {
        std::cerr << kProgram << ": error: " << error.what() << "\n";
        return cli::kExitFailed;
    }
    return cli::kExitOk;
}
