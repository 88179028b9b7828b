/*
 * Reads an application's prefixed environment variables and finds its preference folder, falling
 * back step by step until a path results.
 */
#include "engine/core/AppIdentity.h"

#include <cstdlib>

namespace engine {

std::string AppEnvironment(const AppIdentity& app, const std::string& name) {
    const char* value = std::getenv((app.envPrefix + name).c_str());
    return value != nullptr ? value : "";
}

std::string PreferenceDir(const AppIdentity& app) {
    if (std::string dir = AppEnvironment(app, "PREF_DIR"); !dir.empty()) {
        return dir;
    }
    if (const char* p = std::getenv("XDG_DATA_HOME"); p != nullptr && *p != 0) {
        return std::string(p) + "/" + app.name;
    }
    const char* home = std::getenv("HOME");
    // Without HOME the path starts at the working directory: "./.local/share/app".
    return std::string(home != nullptr ? home : ".") + "/.local/share/" + app.name;
}

}  // namespace engine
