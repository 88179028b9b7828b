// Scene and template loading from hostile files: Content::Load either loads or refuses with a
// message naming the file.
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "FuzzTargets.h"
#include "base/TempDir.h"
#include "engine/content/Content.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "game/GameComponents.h"

namespace grubtide::fuzz {
namespace {

namespace fs = std::filesystem;

// The fixed half of the content folder. Its only build scene is Fuzz, the file written from the
// input, which is why a successful load must give that scene index 0.
constexpr std::string_view kProject = R"({
  "format": 1,
  "layers": {"Default": 0, "UI": 5, "Walls": 6, "Food": 8, "Ground": 9},
  "buildScenes": ["Fuzz"],
  "physics": {"gravity": [0, -9.81], "ignoreLayerPairs": [["Food", "UI"]]}
})";

struct Scratch {
    Scratch() {
        root = base::MakeTempDir("fuzz-content");
        fs::create_directories(root / "scenes");
        std::ofstream(root / "project.json", std::ios::binary) << kProject;
        engine::RegisterEngineComponents(registry);
        RegisterGameComponents(registry);
        engine::Log::SetStderr(false);
    }
    // The error code overload keeps a failed clean-up from throwing out of the destructor.
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
    engine::ComponentRegistry registry;
};

// The temporary stream closes at the end of the statement, so the text is on file before Load
// reads it. An older, longer input is cut off by trunc.
void Write(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

std::string FuzzContent(const std::uint8_t* data, std::size_t size) {
    static Scratch scratch;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view scene = input;
    std::string_view tmpl;
    bool hasTemplate = false;
    // Splits at the first such line, and 4 is the length of the separator: "{}\n%%\n[]" gives the
    // scene "{}" and the template "[]". Later separators stay in the template.
    if (const std::size_t split = input.find("\n%%\n"); split != std::string_view::npos) {
        scene = input.substr(0, split);
        tmpl = input.substr(split + 4);
        hasTemplate = true;
    }
    Write(scratch.root / "scenes" / "Fuzz.json", scene);
    std::error_code ignored;
    // Removes the template of the previous input, so that a scene cannot refer to one its own
    // input lacks.
    fs::remove_all(scratch.root / "templates", ignored);
    if (hasTemplate) {
        fs::create_directories(scratch.root / "templates");
        Write(scratch.root / "templates" / "Fuzz.json", tmpl);
    }

    std::string error;
    const auto content = engine::Content::Load(scratch.root.string(), scratch.registry, &error);
    if (content == nullptr) {
        if (error.empty()) {
            return "refused without a message";
        }
        if (error.find("Fuzz.json") == std::string::npos &&
            error.find("project.json") == std::string::npos) {
            return "message names no file: " + error;
        }
        return "";
    }
    // A load that succeeds must leave the message empty, so a caller may go by either sign.
    if (!error.empty()) {
        return "loaded but reported: " + error;
    }
    if (!content->HasScene("Fuzz") || content->BuildIndexOf("Fuzz") != 0) {
        return "loaded, but the build list's scene is missing";
    }
    return "";
}

}  // namespace grubtide::fuzz
