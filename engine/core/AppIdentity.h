// Who the engine runs for. The caller names the product; the engine itself names none.
#pragma once

#include <string>

namespace engine {

struct AppIdentity {
    // Lower-case file name of the application ("grubtide"): the settings file's first line
    // "<name>-settings 1", the folder under $XDG_DATA_HOME.
    std::string name = "app";
    // Prefix of the environment variables it reads ("GRUBTIDE_" for $GRUBTIDE_PREF_DIR).
    std::string envPrefix = "APP_";
    // Shown to people: the window title.
    std::string title = "App";
};

// The user's preference folder for the application: $<envPrefix>PREF_DIR, else
// $XDG_DATA_HOME/<name>, else ~/.local/share/<name>. Created by the first save, not here.
[[nodiscard]] std::string PreferenceDir(const AppIdentity& app);

// The value of $<envPrefix><name>, or empty when it is unset or empty.
[[nodiscard]] std::string AppEnvironment(const AppIdentity& app, const std::string& name);

}  // namespace engine
