// grubtide-artgen: writes the game's generated sprites, sounds and manifest into a folder.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "ArtGenerator.h"

namespace {

constexpr std::string_view kUsage =
    "usage: grubtide-artgen --out DIR\n"
    "  Writes sprites/*.png, sounds/*.wav and manifest.json under DIR.\n";

int UsageError(std::string_view message) {
    std::cerr << "grubtide-artgen: " << message << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--out") {
            if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
                return UsageError("--out needs a folder");
            }
            out = argv[++i];
        } else {
            return UsageError("unknown argument '" + std::string(arg) + "'");
        }
    }
    if (out.empty()) {
        return UsageError("missing --out DIR");
    }
    try {
        const artgen::AssetSet assets = artgen::GenerateAssets();
        // Every surface is gone by now; drop Cairo's and fontconfig's caches so leak checkers
        // (GRUBTIDE_SANITIZE builds run this tool) stay quiet.
        cairo_debug_reset_static_data();
        FcFini();
        assets.WriteTo(std::filesystem::path(out));
        std::cout << "grubtide-artgen: wrote " << assets.Assets().size() << " files to " << out
                  << "\n";
    } catch (const std::exception& error) {
        std::cerr << "grubtide-artgen: error: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
