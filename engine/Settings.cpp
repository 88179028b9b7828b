/*
 * Holds integers by text key in an ordered map and works out the preference folder from the
 * environment.
 */
#include "engine/Settings.h"

#include <cstdlib>
#include <filesystem>

namespace engine {

// Placeholder store: in memory only. The durable file format replaces this.
Settings::Settings(std::string dir) : dir_(std::move(dir)) {}

bool Settings::Has(std::string_view key) const {
    return values_.find(key) != values_.end();
}

int Settings::GetInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

bool Settings::SetInt(std::string_view key, int value) {
    // operator[] needs a real std::string key, unlike find, which std::less<> lets take the view.
    values_[std::string(key)] = value;
    return Save();
}

// An absent key also gives false, without a save.
bool Settings::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return false;
    }
    values_.erase(it);
    return Save();
}

bool Settings::Save() {
    return true;
}

std::string Settings::DefaultDir() {
    if (const char* p = std::getenv("GRUBTIDE_PREF_DIR"); p != nullptr && *p != 0) {
        return p;
    }
    // A variable set to nothing counts as unset; otherwise an empty value here would give
    // "/grubtide" at the root.
    if (const char* p = std::getenv("XDG_DATA_HOME"); p != nullptr && *p != 0) {
        return std::string(p) + "/grubtide";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/share/grubtide";
}

}  // namespace engine
