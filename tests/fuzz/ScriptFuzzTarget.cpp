// Input scripts from hostile files: InputScript::Parse either parses or names the bad line.
#include <string>
#include <string_view>

#include "FuzzTargets.h"
#include "engine/runner/InputScript.h"

namespace grubtide::fuzz {

std::string FuzzScript(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto script = engine::InputScript::Parse(text, &error);
    if (!script) {
        if (error.rfind("line ", 0) != 0) {
            return "refusal does not name the line: " + error;
        }
        return "";
    }
    int previous = 0;
    for (const engine::ScriptEvent& event : script->Events()) {
        if (event.frame < 1 || event.frame > engine::InputScript::kMaxFrame) {
            return "event frame out of range: " + std::to_string(event.frame);
        }
        if (event.frame < previous) {
            return "events out of frame order";
        }
        previous = event.frame;
    }
    // Parsing what was parsed must give the same events: nothing depends on hidden state.
    std::string again;
    const auto second = engine::InputScript::Parse(text, &again);
    if (!second || second->Events() != script->Events()) {
        return "a second parse differs";
    }
    return "";
}

}  // namespace grubtide::fuzz
