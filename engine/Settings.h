// The device's settings store: integers by text key, kept in one small file in the user's
// preference folder. Every Set writes the file atomically (temporary file, fsync, rename,
// fsync of the folder), so a kill at any moment leaves either the old or the new file.
// Main thread only.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace engine {

class Settings {
public:
    // Reads dir/settings; a missing file is an empty store. A damaged file is reported (and kept
    // aside as settings.damaged) rather than parsed as garbage.
    explicit Settings(std::string dir);

    [[nodiscard]] bool Has(std::string_view key) const;
    [[nodiscard]] int GetInt(std::string_view key, int fallback = 0) const;
    // Stores and saves at once. False (with an error logged) if the file could not be written;
    // the value is still kept in memory.
    bool SetInt(std::string_view key, int value);
    bool DeleteKey(std::string_view key);

    [[nodiscard]] const std::string& Dir() const { return dir_; }
    [[nodiscard]] const std::map<std::string, int, std::less<>>& Values() const { return values_; }

    // The user's preference folder for this game (created if missing): $GRUBTIDE_PREF_DIR, else
    // $XDG_DATA_HOME/grubtide, else ~/.local/share/grubtide.
    [[nodiscard]] static std::string DefaultDir();

private:
    bool Save();

    std::string dir_;
    std::map<std::string, int, std::less<>> values_;
};

}  // namespace engine
