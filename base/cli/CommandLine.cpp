/*
 * Gives the programs one way to set up CLI11 and turn its outcome into an exit code and a message.
 * Nothing is printed and the process is not ended here; the caller acts on the returned Parsed.
 */
#include "base/cli/CommandLine.h"

#include <algorithm>
#include <vector>

#include "GrubtideVersion.h"

namespace grubtide::cli {

std::string BuildVersion() {
    return std::string(GRUBTIDE_VERSION) + " (git " + GRUBTIDE_COMMIT + ")";
}

std::string VersionLine(std::string_view program) {
    return std::string(program) + " " + BuildVersion();
}

void Configure(CLI::App& app, std::string_view program) {
    app.name(std::string(program));
    app.set_help_flag("--help", "show the usage");
    app.set_version_flag("--version", VersionLine(program));
    app.allow_extras(false);
    // CLI11 copies these defaults into options as they are added, so Configure must run before the
    // program adds its own.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

Parsed UsageError(std::string_view program, const std::string& what, const std::string& usage) {
    return {kExitUsage, std::string(program) + ": " + what + "\n\n" + usage};
}

Parsed Parse(CLI::App& app, std::span<const std::string> args, std::string_view program,
             const std::string& usage) {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    // Help and version requests also arrive as exceptions derived from ParseError, so their
    // handlers must come first.
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        return {kExitOk, usage};
    } catch (const CLI::CallForVersion& version) {
        return {kExitOk, std::string(version.what()) + "\n"};
    } catch (const CLI::ParseError& error) {
        return UsageError(program, error.what(), usage);
    }
    return {};
}

bool LooksLikeOption(const std::string& value) {
    // A bare "--" and single-dash values such as "-5" do not count as options.
    return value.size() > 2 && value.starts_with("--");
}

}  // namespace grubtide::cli
