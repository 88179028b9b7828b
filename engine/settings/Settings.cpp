/*
 * Loads one integer store from a checksummed text file at construction and rewrites the whole file
 * on each accepted change. Load reads the bytes and Parse checks them from the outside in: final
 * newline, header, seal, then entries. A file with bad contents goes to MoveAside, while one that
 * cannot be read sets blocked_, which makes WriteFile refuse for the rest of the object's life.
 * Changes reach values_ first and set dirty_; only a completed write clears it, so Save can retry.
 * Serialize and Parse must stay mirror images, or the next start would reject the file just
 * written.
 */
#include "engine/settings/Settings.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/Checksum.h"
#include "base/FileOps.h"
#include "base/Hex.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// A settings file holds a handful of keys; anything this large is not ours.
constexpr std::uintmax_t kMaxFileBytes = 1U << 20;

// Escapes the bytes that would break the line format: a raw '=' would end the key early and a raw
// newline would end the entry. The loop variable is unsigned so that UTF-8 bytes from 0x80 up do
// not count as negative and so below 0x20. The key a=b becomes a\=b.
std::string EscapeKey(std::string_view key) {
    std::string out;
    for (unsigned char c : key) {
        if (c == '\\' || c == '=') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            base::AppendHexByte(out, c);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Splits "escaped-key=value" into key and value; nullopt if the escapes are bad or the '='
// is missing. Only the escapes EscapeKey writes are accepted.
std::optional<std::pair<std::string, std::string_view>> SplitEntry(std::string_view line) {
    std::string key;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Escaped '=' characters are consumed further down, so one seen here ends the key. The
        // value stays a view into the line and must not outlive the file's bytes.
        if (c == '=') {
            return std::make_pair(std::move(key), line.substr(i + 1));
        }
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return std::nullopt;  // written escaped, so a raw one is damage
        }
        if (c != '\\') {
            key.push_back(c);
            continue;
        }
        if (i + 1 >= line.size()) {
            return std::nullopt;
        }
        const char e = line[++i];
        if (e == '\\' || e == '=') {
            key.push_back(e);
        } else if (e == 'x' && i + 2 < line.size() && base::LowerHexValue(line[i + 1]) >= 0 &&
                   base::LowerHexValue(line[i + 2]) >= 0) {
            // Both digits are known to be present and valid here: \x09 gives 0 * 16 + 9 = 9, a
            // tab.
            key.push_back(static_cast<char>(base::LowerHexValue(line[i + 1]) * 16 +
                                            base::LowerHexValue(line[i + 2])));
            // Leaves i on the second digit; the loop's own increment steps past it.
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The number must fill the whole text: from_chars skips no spaces and reports overflow, and p !=
// end rejects a tail, so 12x and 99999999999 both give nullopt.
std::optional<int> ParseValue(std::string_view text) {
    int v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end || text.empty() || text[0] == '+') {
        return std::nullopt;
    }
    return v;
}

std::string Serialize(const std::string& magic,
                      const std::map<std::string, int, std::less<>>& values) {
    std::string body = magic + " " + std::to_string(Settings::kFormatVersion) + "\n";
    for (const auto& [key, value] : values) {
        body += EscapeKey(key);
        body += '=';
        body += std::to_string(value);
        body += '\n';
    }
    // The seal goes on last because its checksum covers the header and the entries.
    return base::SealWithChecksum(std::move(body));
}

// Parses a whole file into out, or says why it is not a settings file of ours.
bool Parse(const std::string& expectedMagic, std::string_view bytes,
           std::map<std::string, int, std::less<>>& out, std::string* why) {
    // Emptying out on failure keeps the entries read before a bad line from reaching the store.
    auto fail = [&](std::string reason) {
        *why = std::move(reason);
        out.clear();
        return false;
    };
    if (bytes.empty() || bytes.back() != '\n') {
        return fail("it ends in the middle of a line (torn write)");
    }
    const size_t headerEnd = bytes.find('\n');
    const std::string_view header = bytes.substr(0, headerEnd);
    // The trailing space ends the name, so a header starting grubtide-settings2 does not match
    // grubtide-settings.
    const std::string magic = expectedMagic + " ";
    if (!header.starts_with(magic)) {
        return fail("it does not start with \"" + expectedMagic + "\"");
    }
    if (header.substr(magic.size()) != std::to_string(Settings::kFormatVersion)) {
        return fail("format version \"" + std::string(header.substr(magic.size())) +
                    "\" is not supported (expected " + std::to_string(Settings::kFormatVersion) +
                    ")");
    }
    std::string sealWhy;
    const std::optional<std::string_view> sealed = base::SealedBody(bytes, headerEnd, &sealWhy);
    if (!sealed) {
        return fail(sealWhy);
    }
    // The sealed body's length doubles as the offset where the checksum line starts, so the loop
    // stops before it. An empty store has no lines in between and parses to an empty map.
    const size_t lastStart = sealed->size();
    size_t pos = headerEnd + 1;
    int lineNo = 2;
    while (pos < lastStart) {
        const size_t eol = bytes.find('\n', pos);
        const std::string_view line = bytes.substr(pos, eol - pos);
        auto entry = SplitEntry(line);
        if (!entry || entry->first.empty()) {
            return fail("line " + std::to_string(lineNo) + " is not an escaped key=value entry");
        }
        const auto value = ParseValue(entry->second);
        if (!value) {
            return fail("line " + std::to_string(lineNo) + " has no integer value");
        }
        // emplace leaves an existing key alone and returns false, which is how a duplicate shows.
        if (!out.emplace(std::move(entry->first), *value).second) {
            return fail("line " + std::to_string(lineNo) + " repeats a key");
        }
        pos = eol + 1;
        ++lineNo;
    }
    return true;
}

}  // namespace

// magic_ is built from the member kind_, as the parameter has been moved from by then; this relies
// on kind_ being declared before magic_.
Settings::Settings(std::string dir, std::string appName, base::FileOps* ops, std::string kind)
    : dir_(std::move(dir)),
      kind_(std::move(kind)),
      magic_(std::move(appName) + "-" + kind_),
      ops_(ops != nullptr ? ops : &base::SystemFileOps()) {
    Load();
}

std::string Settings::FilePath() const {
    return (fs::path(dir_) / kind_).string();
}

void Settings::Load() {
    const fs::path path = FilePath();
    const fs::path tmp = fs::path(dir_) / (kind_ + ".tmp");
    std::error_code ec;
    // A save that never reached its rename: the settings file itself is still whole.
    if (fs::exists(tmp, ec)) {
        Log::Info("Settings: removed the unfinished save \"" + tmp.string() + "\"");
        (void)ops_->Unlink(tmp.string());
    }
    // exists returns false both for a missing file and for a failed check, and only the second
    // sets ec. A missing file leaves an empty store that may be saved; a failed check must block
    // saving, since a good file may be there.
    if (!fs::exists(path, ec)) {
        if (ec) {
            Log::Error("Settings file \"" + path.string() +
                       "\" could not be checked: " + ec.message() + "; it is left untouched");
            blocked_ = true;
        }
        return;
    }
    if (!fs::is_regular_file(path, ec)) {
        Log::Error("Settings file \"" + path.string() +
                   "\" is not a regular file; it is left untouched");
        blocked_ = true;
        return;
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        Log::Error("Settings file \"" + path.string() + "\" could not be read: " + ec.message() +
                   "; it is left untouched");
        blocked_ = true;
        return;
    }
    // Checked before reading, so an oversized file is never pulled into memory. Exactly 1048576
    // bytes still passes.
    if (size > kMaxFileBytes) {
        (void)MoveAside("it is " + std::to_string(size) + " bytes, far larger than ours");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    if (in.is_open() && size > 0) {
        buffer << in.rdbuf();
    }
    if (!in.is_open() || in.bad()) {
        Log::Error("Settings file \"" + path.string() +
                   "\" could not be read; it is left untouched");
        blocked_ = true;
        return;
    }
    // An empty file arrives here as an empty string, fails the final newline check and is moved
    // aside like other damage.
    std::string why;
    if (!Parse(magic_, buffer.str(), values_, &why)) {
        (void)MoveAside(why);
    }
}

// Renames the damaged file to the first free name, which leaves the original path open for the
// next save. On failure it sets blocked_ itself, so Load can ignore the result.
bool Settings::MoveAside(const std::string& why) {
    const std::string path = FilePath();
    const std::string damaged = (fs::path(dir_) / (kind_ + ".damaged")).string();
    std::string aside = damaged;
    std::error_code ec;
    // Never overwrite an earlier damaged copy: each one may be all that is left of a store.
    for (int n = 1; fs::exists(aside, ec) && n < 1000; ++n) {
        aside = damaged + "." + std::to_string(n);
    }
    // The loop tries the plain name and then .1 to .999. If the last is taken too, EEXIST stands
    // in for the rename, which could otherwise replace that copy.
    const int err = fs::exists(aside, ec) ? EEXIST : ops_->Rename(path, aside);
    if (err != 0) {
        Log::Error("Settings file \"" + path + "\" is damaged (" + why +
                   ") and could not be moved aside: " + std::strerror(err) +
                   "; starting with empty settings and leaving the file untouched");
        blocked_ = true;
        return false;
    }
    Log::Error("Settings file \"" + path + "\" is damaged (" + why + "); kept it as \"" + aside +
               "\" and started with empty settings");
    return true;
}

bool Settings::Has(std::string_view key) const {
    return values_.find(key) != values_.end();
}

int Settings::GetInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

bool Settings::SetInt(std::string_view key, int value) {
    if (key.empty() || key.size() > kMaxKeyBytes) {
        Log::Error("Settings: a key must have 1 to " + std::to_string(kMaxKeyBytes) + " bytes; \"" +
                   std::string(key.substr(0, 64)) + "\" was not stored");
        return false;
    }
    values_[std::string(key)] = value;
    // Set before the write, so a failed one leaves the change pending for Save.
    dirty_ = true;
    return WriteFile();
}

// After a failed save the key is still gone from memory, so calling this again returns false
// without writing; Save is the way to retry.
bool Settings::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return false;
    }
    values_.erase(it);
    dirty_ = true;
    return WriteFile();
}

bool Settings::Save() {
    return !dirty_ || WriteFile();
}

// Writes all of values_, not just the change, so one success also covers earlier failed saves.
bool Settings::WriteFile() {
    const std::string path = FilePath();
    if (blocked_) {
        Log::Error("Settings could not be saved: \"" + path +
                   "\" is unreadable or damaged and is kept as it is");
        return false;
    }
    std::error_code ec;
    fs::create_directories(dir_, ec);
    std::string why = ec ? "creating the folder failed: " + ec.message() : "";
    // A folder error skips the write and keeps its own message in why; otherwise WriteFileAtomic
    // supplies the reason.
    if (ec || !WriteFileAtomic(*ops_, dir_, kind_, Serialize(magic_, values_), &why)) {
        Log::Error("Settings could not be saved to \"" + path + "\": " + why);
        return false;
    }
    dirty_ = false;
    return true;
}

}  // namespace engine
