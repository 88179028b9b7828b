// The device's settings store: integers by text key, kept in one small file in the user's
// preference folder. Every SetInt and DeleteKey writes the whole file atomically (write
// settings.tmp, fsync it, rename it over settings, fsync the folder), so a kill at any moment
// leaves either the old or the new file, never a mix.
//
// File format (text, UTF-8 keys, entries sorted by key so equal stores give equal bytes):
//   grubtide-settings 1          magic ("<app name>-settings") and format version
//   High Score Test=120          one line per entry: escaped key, '=', decimal value
//   fnv1a64 0123456789abcdef     FNV-1a 64 of every byte before this line, 16 lower-case hex
// Keys escape '\\' as "\\\\", '=' as "\\=", and other control bytes as "\\xHH".
//
// A file that fails any check (magic, version, checksum, a torn last line, a bad entry) is never
// parsed as data: it is reported in the device log, moved aside as settings.damaged (or
// settings.damaged.N if that exists) and the store starts empty. A leftover settings.tmp from an
// interrupted save is removed. One process per preference folder. Main thread only.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace base {
class FileOps;
}  // namespace base

namespace engine {

class Settings {
public:
    static constexpr const char* kFileName = "settings";
    static constexpr const char* kTempName = "settings.tmp";  // as WriteFileAtomic names it
    static constexpr const char* kDamagedName = "settings.damaged";
    static constexpr int kFormatVersion = 1;

    // Reads dir/settings of the application `appName` (AppIdentity::name; the file's first line
    // names it); a missing file is an empty store. ops carries out every write (null: the real
    // system calls); it must outlive the store. Another `kind` keeps a store of its own beside
    // it, in dir/<kind> with "<app name>-<kind>" as its first line (the player's preferences).
    explicit Settings(std::string dir, std::string appName, base::FileOps* ops = nullptr,
                      std::string kind = kFileName);

    [[nodiscard]] bool Has(std::string_view key) const;
    [[nodiscard]] int GetInt(std::string_view key, int fallback = 0) const;
    // Stores and saves at once. False (with an error logged) if the file could not be written;
    // the value is still kept in memory and the next save writes it. An empty key, or one
    // longer than kMaxKeyBytes, is refused (false, error logged, nothing stored).
    bool SetInt(std::string_view key, int value);
    // Removes a key and saves. False if there was no such key, or the save failed (logged).
    bool DeleteKey(std::string_view key);
    // Writes the file if an earlier save failed; true when the file holds what memory holds.
    bool Save();

    [[nodiscard]] const std::string& Dir() const { return dir_; }
    [[nodiscard]] std::string FilePath() const;
    [[nodiscard]] const std::map<std::string, int, std::less<>>& Values() const { return values_; }

    static constexpr std::size_t kMaxKeyBytes = 1024;

private:
    void Load();
    bool WriteFile();
    [[nodiscard]] bool MoveAside(const std::string& why);

    std::string dir_;
    std::string kind_;   // the file's name: "settings", "preferences"
    std::string magic_;  // "<app name>-<kind>"
    base::FileOps* ops_;
    std::map<std::string, int, std::less<>> values_;
    bool dirty_ = false;    // memory differs from the file: a save failed
    bool blocked_ = false;  // a file we could not read or move aside: never overwrite it
};

}  // namespace engine
