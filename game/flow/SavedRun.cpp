/*
 * Turns a game in progress into bytes and back, and keeps those bytes in one file in the settings
 * folder. Encoding writes a header line with the app name and format version, then one line of
 * JSON, and seals the result with a checksum. Decoding accepts a run only if header, checksum,
 * field types, ranges, template names and scene all hold, and otherwise gives the first fault as
 * the reason. Loading moves a file that fails this aside instead of deleting it. Storing needs
 * just a folder, bytes and file calls, so RunSave can do it on its writer thread without the
 * engine.
 */
#include "game/flow/SavedRun.h"

#include <sys/stat.h>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/Checksum.h"
#include "base/FileOps.h"
#include "base/Hex.h"
#include "base/Text.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/settings/Settings.h"
#include "game/AppSetup.h"
#include "game/flow/GameManager.h"

namespace grubtide {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Far more than a container holds; anything beyond is not a run of ours.
constexpr std::size_t kMaxBodies = 1000;
constexpr std::size_t kMaxQueue = 64;
// 1,048,576 bytes. LoadSavedRun compares the file's size with this before reading, so an oversized
// file is not pulled into memory.
constexpr std::uintmax_t kMaxFileBytes = 1U << 20;
constexpr float kMaxCoordinate = 100000.0f;  // world units: the field is 1080 x 1920
// Limits vx and vy, and spin as well (see ReadBody).
constexpr float kMaxSpeed = 1.0e6f;
constexpr float kMaxScale = 100.0f;
constexpr float kMaxCharge = 1.0e6f;

// The header line that DecodeSavedRun expects, without its line break. EncodeSavedRun appends the
// same text piece by piece, so a change to the layout has to be made in both places.
std::string Magic(std::string_view appName) {
    return std::string(appName) + "-run " + std::to_string(SavedRun::kFormatVersion);
}

std::string FolderOf(engine::Engine& engine) {
    return engine.GetSettings().Dir();
}

// Reads one JSON object's fields, each checked for its type and range; the first fault wins.
class Reader {
public:
    // Keeps a reference to the JSON object, which must outlive the reader. `where` is put before
    // the fault text, for example "body 3: ", so that a message from a nested object says where it
    // came from.
    Reader(const Json& object, std::string where) : object_(object), where_(std::move(where)) {}

    [[nodiscard]] const std::string& Fault() const { return fault_; }
    [[nodiscard]] bool Ok() const { return fault_.empty(); }

    // The key is noted as seen even when it is missing, and the fault is recorded before null is
    // returned, so callers need only skip their own work on null.
    const Json* Get(const char* key) {
        seen_.insert(key);
        const auto it = object_.find(key);
        if (it == object_.end()) {
            Fail(std::string("\"") + key + "\" is missing");
            return nullptr;
        }
        return &*it;
    }
    // Both bounds are inclusive and are checked on the double, before narrowing to float. On a
    // fault `out` keeps its old value, and reading may go on because the caller checks Ok() at the
    // end. A null, which JsonLine::Float writes for a value that is not finite, is refused as not
    // a number.
    void Float(const char* key, float& out, float lo, float hi) {
        const Json* v = Get(key);
        if (v == nullptr) {
            return;
        }
        if (!v->is_number()) {
            Fail(std::string("\"") + key + "\" is not a number");
            return;
        }
        const double d = v->get<double>();
        if (!std::isfinite(d) || d < lo || d > hi) {
            Fail(std::string("\"") + key + "\" is out of range");
            return;
        }
        out = static_cast<float>(d);
    }
    void Int(const char* key, int& out, int lo, int hi) {
        const Json* v = Get(key);
        if (v == nullptr) {
            return;
        }
        // A number written with a fraction, such as 5.0, is refused too. An unsigned value too
        // large for long long turns negative in the conversion, which the lower bounds used in
        // this file (0 and 1) then refuse.
        if (!v->is_number_integer() || v->get<long long>() < lo || v->get<long long>() > hi) {
            Fail(std::string("\"") + key + "\" is not a whole number from " + std::to_string(lo) +
                 " to " + std::to_string(hi));
            return;
        }
        out = static_cast<int>(v->get<long long>());
    }
    void Bool(const char* key, bool& out) {
        const Json* v = Get(key);
        if (v != nullptr && !v->is_boolean()) {
            Fail(std::string("\"") + key + "\" is not true or false");
        } else if (v != nullptr) {
            out = v->get<bool>();
        }
    }
    void Text(const char* key, std::string& out) {
        const Json* v = Get(key);
        if (v != nullptr && !v->is_string()) {
            Fail(std::string("\"") + key + "\" is not a text");
        } else if (v != nullptr) {
            out = v->get<std::string>();
        }
    }
    // No field beyond those read: a file of a later format is not guessed at.
    void NothingElse() {
        // Compares against the keys noted by Get, so it must run after the last field has been
        // read; called earlier, it would refuse valid fields.
        for (const auto& [key, value] : object_.items()) {
            if (seen_.count(key) == 0) {
                Fail("\"" + key + "\" is not a field of a saved game");
                return;
            }
        }
    }
    void Fail(const std::string& what) {
        // An empty fault_ means success, so only the first message is stored and later ones, often
        // consequences of it, are dropped.
        if (fault_.empty()) {
            fault_ = where_ + what;
        }
    }

private:
    const Json& object_;
    std::string where_;
    std::string fault_;
    std::set<std::string, std::less<>> seen_;
};

// Writes one line of JSON straight into a string that keeps its room between saves: a save
// every few seconds of play then allocates next to nothing (a JSON tree costs a few hundred
// allocations for a pile). Floats are written as the doubles they widen to, in the shortest
// form that reads back exactly; a value that is not finite is written as null (and refused on
// reading).
class JsonLine {
public:
    // Holds a reference to the output, which must outlive the writer. The text is appended;
    // clearing it is up to the caller.
    explicit JsonLine(std::string& out) : out_(out) {}

    // The next key opens its object (no comma before it).
    JsonLine& First() {
        // One flag serves all nesting levels. After an inner object has written a key the flag is
        // false again, so the next key of the outer object gets its comma. An inner object opened
        // with First() but given no key would leave it true and lose that comma.
        first_ = true;
        return *this;
    }
    // [a,b,...], each item written by write(item).
    template <class List, class Write>
    void Array(const List& items, Write write) {
        out_.push_back('[');
        // The list tracks its own commas, apart from first_, so items may be objects that call
        // First() themselves. An empty list gives [] and leaves first_ alone.
        bool first = true;
        for (const auto& item : items) {
            if (!first) {
                out_.push_back(',');
            }
            first = false;
            write(item);
        }
        out_.push_back(']');
    }
    JsonLine& Key(std::string_view key) {
        if (!first_) {
            out_.push_back(',');
        }
        first_ = false;
        Text(key);
        out_.push_back(':');
        return *this;
    }
    void Text(std::string_view text) {
        out_.push_back('"');
        for (const char c : text) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out_.push_back('\\');
                out_.push_back(c);
            } else if (u < 0x20) {
                constexpr char kDigits[] = "0123456789abcdef";
                out_.append("\\u00");
                out_.push_back(kDigits[u >> 4U]);
                out_.push_back(kDigits[u & 15U]);
            } else {
                out_.push_back(c);
            }
        }
        out_.push_back('"');
    }
    void Bool(bool value) { out_.append(value ? "true" : "false"); }
    void Int(long long value) { Number(value); }
    void Float(float value) {
        if (!std::isfinite(value)) {
            out_.append("null");
            return;
        }
        Double(static_cast<double>(value));
    }
    // Filled from the last digit backwards, so leading zeros are kept: 255 becomes
    // "00000000000000ff". DecodeSavedRun insists on exactly 16 digits.
    void Hex(std::uint64_t word) {
        char digits[16];
        for (int i = 15; i >= 0; --i, word >>= 4U) {
            digits[i] = "0123456789abcdef"[word & 15U];
        }
        out_.push_back('"');
        out_.append(digits, sizeof digits);
        out_.push_back('"');
    }

private:
    void Number(long long value) {
        // The longest long long takes 20 characters with its sign, so the conversion fits.
        char buffer[24];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        out_.append(buffer, ec == std::errc() ? end : buffer);
    }
    // The shortest digits that read back as the same double, laid out as JSON libraries
    // commonly do: 600.0, 0.5, 0.0001, 1e-05, 1.5e+20.
    void Double(double value) {
        // Starts from scientific text and only moves the decimal point, so no digit is rounded
        // again. For 600 the text has mantissa 6 and exponent 2.
        char scientific[base::kShortestScientificSize];
        const std::string_view text(scientific, base::ShortestScientific(value, scientific));
        const std::size_t e = text.find('e');
        // Without an exponent there is nothing to lay out; null keeps the JSON valid, and
        // Reader::Float refuses it on loading.
        if (e == std::string_view::npos || e + 1 >= text.size()) {
            out_.append("null");
            return;
        }
        std::string_view mantissa = text.substr(0, e);
        int exponent = 0;
        // from_chars accepts a minus sign but not a plus, so a plus is stepped over: "e+02" is
        // read from "02" and "e-05" from "-05".
        std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                        exponent);
        if (mantissa.front() == '-') {
            out_.push_back('-');
            mantissa.remove_prefix(1);
        }
        // Collects the digits without the point. The shortest form of a double needs at most 17,
        // so 24 is enough.
        char digits[24];
        int k = 0;
        for (const char c : mantissa) {
            if (c != '.') {
                digits[k++] = c;
            }
        }
        // With value = 0.DIGITS times 10 to the n, 600 has k = 1 and n = 3, 12.5 has k = 3 and n =
        // 2, and 0.0001 has k = 1 and n = -3.
        const int n = exponent + 1;  // where the decimal point goes, counted in digits
        constexpr int kMaxFixed = 15;
        constexpr int kMinFixed = -4;
        // Whole numbers: 600 is "6", then n - k = 2 zeros, then ".0". Zero has k = 1 and n = 1 and
        // comes out as 0.0.
        if (k <= n && n <= kMaxFixed) {
            out_.append(digits, static_cast<std::size_t>(k))
                .append(static_cast<std::size_t>(n - k), '0');
            out_.append(".0");
        } else if (0 < n && n <= kMaxFixed) {
            out_.append(digits, static_cast<std::size_t>(n)).push_back('.');
            out_.append(digits + n, static_cast<std::size_t>(k - n));
        } else if (kMinFixed < n && n <= 0) {
            out_.append("0.").append(static_cast<std::size_t>(-n), '0');
            out_.append(digits, static_cast<std::size_t>(k));
        } else {
            out_.push_back(digits[0]);
            if (k > 1) {
                out_.push_back('.');
                out_.append(digits + 1, static_cast<std::size_t>(k - 1));
            }
            const int shown = n - 1;
            out_.push_back('e');
            out_.push_back(shown < 0 ? '-' : '+');
            const int magnitude = shown < 0 ? -shown : shown;
            // The exponent has at least two digits, as in 1e-05.
            if (magnitude < 10) {
                out_.push_back('0');
            }
            Number(magnitude);
        }
    }

    std::string& out_;
    bool first_ = true;
};

// Reads and checks one entry of "bodies". `why` must not be null; it receives the fault, or an
// empty text on success. After a false return `b` may be partly filled and is not to be used.
bool ReadBody(const Json& j, std::size_t index, const engine::Content& content, SavedBody& b,
              std::string* why) {
    if (!j.is_object()) {
        *why = "body " + std::to_string(index) + " is not an object";
        return false;
    }
    Reader r(j, "body " + std::to_string(index) + ": ");
    r.Text("template", b.templateName);
    r.Float("x", b.x, -kMaxCoordinate, kMaxCoordinate);
    r.Float("y", b.y, -kMaxCoordinate, kMaxCoordinate);
    r.Float("rotation", b.rotation, -1.0e9f, 1.0e9f);
    r.Float("vx", b.vx, -kMaxSpeed, kMaxSpeed);
    r.Float("vy", b.vy, -kMaxSpeed, kMaxSpeed);
    r.Float("spin", b.spin, -kMaxSpeed, kMaxSpeed);
    r.Float("scale", b.scale, 0.0f, kMaxScale);
    r.Bool("marker", b.marker);
    r.Bool("armed", b.armed);
    r.Int("blasted", b.blasted, 0, 1000000);
    r.NothingElse();
    // The range check above includes its lower bound, so a scale of 0 passes it and has to be
    // refused separately.
    if (r.Ok() && !(b.scale > 0.0f)) {
        r.Fail("\"scale\" must be above 0");
    }
    // Content can differ from when the game was saved. Checking the name here rejects the whole
    // run, where RunSave::Restore would merely leave out a body that could not be created.
    if (r.Ok() && content.FindTemplate(b.templateName) == nullptr) {
        r.Fail("there is no template \"" + b.templateName + "\"");
    }
    *why = r.Fault();
    return r.Ok();
}

}  // namespace

// Returns a fresh string, for callers with no buffer to reuse; the overload below does the work.
std::string EncodeSavedRun(const SavedRun& run, std::string_view appName) {
    std::string bytes;
    EncodeSavedRun(run, appName, bytes);
    return bytes;
}

// Replaces whatever `out` held. Fields are written in a fixed order, so an unchanged run gives the
// same bytes, which RunSave compares with its last save to skip a write. A field added here must
// also be read in DecodeSavedRun or ReadBody, since their readers refuse unknown keys.
void EncodeSavedRun(const SavedRun& run, std::string_view appName, std::string& out) {
    JsonLine w(out);
    out.clear();
    out.append(appName).append("-run ");
    w.Int(SavedRun::kFormatVersion);
    out.append("\n{");
    w.Key("scene").Text(run.scene);
    w.Key("heartsMode").Bool(run.heartsMode);
    w.Key("hearts").Int(run.hearts);
    w.Key("livesTracker").Int(run.livesTracker);
    w.Key("score").Int(run.score);
    w.Key("queue").Array(run.queue, [&](const std::string& name) { w.Text(name); });
    w.Key("range").Int(run.range);
    w.Key("seen").Array(run.seen, [&](bool seen) { w.Bool(seen); });
    w.Key("charges");
    // The braces of nested objects are written by hand, and First() keeps a comma from following
    // the opening one.
    out.push_back('{');
    w.First().Key("tnt").Float(run.tntCharge);
    w.Key("random").Float(run.randomCharge);
    w.Key("upgrade").Float(run.upgradeCharge);
    out.push_back('}');
    w.Key("dropperX").Float(run.dropperX);
    // Not the "random" inside "charges", which is a number: this is the generator's state, one hex
    // text per word.
    w.Key("random").Array(run.random, [&](std::uint64_t word) { w.Hex(word); });
    w.Key("bodies").Array(run.bodies, [&](const SavedBody& b) {
        out.push_back('{');
        w.First().Key("template").Text(b.templateName);
        w.Key("x").Float(b.x);
        w.Key("y").Float(b.y);
        w.Key("rotation").Float(b.rotation);
        w.Key("vx").Float(b.vx);
        w.Key("vy").Float(b.vy);
        w.Key("spin").Float(b.spin);
        w.Key("scale").Float(b.scale);
        w.Key("marker").Bool(b.marker);
        w.Key("armed").Bool(b.armed);
        w.Key("blasted").Int(b.blasted);
        out.push_back('}');
    });
    out.append("}\n");
    out = base::SealWithChecksum(std::move(out));
}

// Checks run from the outside in: line ending, header, checksum, JSON, then fields. `why` must not
// be null and is set only on failure. A run is returned only when it passed everything, so callers
// never see a half-read one.
std::optional<SavedRun> DecodeSavedRun(std::string_view bytes, const engine::Content& content,
                                       std::string_view appName, std::string* why) {
    auto fail = [&](std::string reason) -> std::optional<SavedRun> {
        *why = std::move(reason);
        return std::nullopt;
    };
    if (bytes.empty()) {
        return fail("it is empty");
    }
    if (bytes.back() != '\n') {
        return fail("it ends in the middle of a line (a torn write)");
    }
    const std::string magic = Magic(appName);
    // Always found, because the last byte is known to be a line break.
    const size_t headerEnd = bytes.find('\n');
    const std::string_view header = bytes.substr(0, headerEnd);
    const std::string prefix = std::string(appName) + "-run ";
    if (!header.starts_with(prefix)) {
        return fail("it does not start with \"" + std::string(appName) + "-run\"");
    }
    // Checked before the checksum, so a file of another format version is reported as that and not
    // as damaged.
    if (header != magic) {
        return fail("format version \"" + std::string(header.substr(prefix.size())) +
                    "\" is not supported (expected " + std::to_string(SavedRun::kFormatVersion) +
                    ")");
    }
    std::string sealWhy;
    const std::optional<std::string_view> body = base::SealedBody(bytes, headerEnd, &sealWhy);
    if (!body) {
        return fail(sealWhy);
    }
    // The unsealed view still begins with the header, so the JSON starts one past the header's
    // line break.
    const std::string_view text = body->substr(headerEnd + 1);
    // With exceptions switched off, bad JSON gives a discarded value instead of a throw.
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        return fail("its game is not a JSON object");
    }
    SavedRun run;
    // The reads below carry on after a fault; the reader keeps the first one, and the check at the
    // end discards the run.
    Reader r(j, "");
    r.Text("scene", run.scene);
    r.Bool("heartsMode", run.heartsMode);
    r.Int("hearts", run.hearts, 0, 1000000000);
    r.Int("livesTracker", run.livesTracker, 0, 1000000000);
    r.Int("score", run.score, 0, 2000000000);
    r.Int("range", run.range, 1, 5);
    r.Float("dropperX", run.dropperX, -kMaxCoordinate, kMaxCoordinate);
    if (const Json* queue = r.Get("queue")) {
        if (!queue->is_array() || queue->empty() || queue->size() > kMaxQueue) {
            r.Fail("\"queue\" is not a list of 1 to " + std::to_string(kMaxQueue) + " names");
        } else {
            for (const Json& name : *queue) {
                if (!name.is_string()) {
                    r.Fail("\"queue\" holds something other than names");
                    break;
                }
                const std::string n = name.get<std::string>();
                // An empty name is allowed: RunSave writes one for a queue entry that holds no
                // template.
                if (!n.empty() && content.FindTemplate(n) == nullptr) {
                    r.Fail("\"queue\" names the unknown template \"" + n + "\"");
                    break;
                }
                run.queue.push_back(n);
            }
        }
    }
    if (const Json* seen = r.Get("seen")) {
        if (!seen->is_array() || seen->size() != run.seen.size()) {
            r.Fail("\"seen\" is not a list of four true or false");
        } else {
            // The size was compared first, so the index stays within both lists, and the loop ends
            // at the first fault.
            for (size_t i = 0; i < run.seen.size() && r.Ok(); ++i) {
                if (!(*seen)[i].is_boolean()) {
                    r.Fail("\"seen\" is not a list of four true or false");
                } else {
                    run.seen[i] = (*seen)[i].get<bool>();
                }
            }
        }
    }
    if (const Json* charges = r.Get("charges")) {
        if (!charges->is_object()) {
            r.Fail("\"charges\" is not an object");
        } else {
            // A reader of its own lets NothingElse check this inner object by itself and keeps its
            // "random" apart from the outer one. Its fault already carries the "charges: " prefix
            // and is passed on as it is.
            Reader c(*charges, "charges: ");
            c.Float("tnt", run.tntCharge, 0.0f, kMaxCharge);
            c.Float("random", run.randomCharge, 0.0f, kMaxCharge);
            c.Float("upgrade", run.upgradeCharge, 0.0f, kMaxCharge);
            c.NothingElse();
            if (!c.Ok()) {
                r.Fail(c.Fault());
            }
        }
    }
    if (const Json* random = r.Get("random")) {
        bool good = random->is_array() && random->size() == run.random.size();
        // A wrong type or length makes `good` false before any element is looked at, and the first
        // bad word ends the loop.
        for (size_t i = 0; good && i < run.random.size(); ++i) {
            const Json& word = (*random)[i];
            good = word.is_string() && word.get<std::string>().size() == 16;
            std::uint64_t v = 0;
            for (char ch : good ? word.get<std::string>() : std::string()) {
                const int h = base::LowerHexValue(ch);
                good = good && h >= 0;
                // Undoes JsonLine::Hex: each digit shifts in 4 bits, so 16 digits fill the 64-bit
                // word exactly. "00000000000000ff" gives 15 * 16 + 15 = 255.
                v = (v << 4U) | static_cast<std::uint64_t>(h < 0 ? 0 : h);
            }
            run.random[i] = v;
        }
        // RunSave::Restore ignores the result of SetState and relies on the zero check here.
        if (!good) {
            r.Fail("\"random\" is not four words of 16 hex digits");
        } else if (run.random == base::SeededRandom::StateWords{}) {
            r.Fail("\"random\" is all zero, a state the generator never has");
        }
    }
    if (const Json* bodies = r.Get("bodies")) {
        // An empty list is valid: RunSave also keeps a run that has a score but nothing in play.
        if (!bodies->is_array() || bodies->size() > kMaxBodies) {
            r.Fail("\"bodies\" is not a list of at most " + std::to_string(kMaxBodies));
        } else {
            for (size_t i = 0; i < bodies->size() && r.Ok(); ++i) {
                SavedBody b;
                std::string bodyWhy;
                if (!ReadBody((*bodies)[i], i, content, b, &bodyWhy)) {
                    r.Fail(bodyWhy);
                }
                // A body that failed is added too, but the fault recorded above means the run is
                // never returned.
                run.bodies.push_back(std::move(b));
            }
        }
    }
    // Comes after the last Get, when the reader knows the full set of expected keys.
    r.NothingElse();
    // Being in the content is not enough: a scene without a high score key, such as one that is
    // not played, is refused as well.
    if (r.Ok() && (!content.HasScene(run.scene) || !GameManager::HighScoreKey(run.scene))) {
        r.Fail("\"" + run.scene + "\" is not a play scene of this game");
    }
    if (!r.Ok()) {
        return fail(r.Fault());
    }
    return run;
}

namespace {

// Moves the unusable file aside so the player's next save cannot overwrite what may be all that
// is left of their game; never over an earlier damaged copy.
void SetAside(const std::string& dir, const std::string& why) {
    const fs::path path = fs::path(dir) / SavedRun::kFileName;
    std::string aside = (fs::path(dir) / SavedRun::kDamagedName).string();
    std::error_code ec;
    // Tries the plain damaged name, then ".1" up to ".999", and stops at the first that is free.
    // If the plain name and ".1" are taken, the file becomes ".2".
    for (int n = 1; fs::exists(aside, ec) && n < 1000; ++n) {
        aside = (fs::path(dir) / SavedRun::kDamagedName).string() + "." + std::to_string(n);
    }
    // Looks once more because the loop may have run out of names with the last one taken; a rename
    // could then replace that older copy, so it counts as EEXIST instead.
    const int err =
        fs::exists(aside, ec) ? EEXIST : base::SystemFileOps().Rename(path.string(), aside);
    if (err != 0) {
        // It stays where it is; every start then says so again, and none is blocked by it.
        engine::Log::Warning("The saved game \"" + path.string() + "\" cannot be used (" + why +
                             ") and could not be set aside: " + std::strerror(err));
        return;
    }
    engine::Log::Warning("The saved game \"" + path.string() + "\" cannot be used (" + why +
                         "); it is kept as \"" + aside + "\" and a new game starts instead");
}

}  // namespace

// Only tells whether a file is there. It is not opened, so LoadSavedRun can still return nothing
// for it.
bool HasSavedRunFile(engine::Engine& engine) {
    std::error_code ec;
    return fs::exists(fs::path(FolderOf(engine)) / SavedRun::kFileName, ec);
}

// Has effects beyond reading: it removes a leftover temporary file and moves an unusable save
// aside. Having no file is the normal case and logs nothing.
std::optional<SavedRun> LoadSavedRun(engine::Engine& engine) {
    const std::string dir = FolderOf(engine);
    const fs::path path = fs::path(dir) / SavedRun::kFileName;
    const fs::path tmp = path.string() + ".tmp";
    std::error_code ec;
    if (fs::exists(tmp, ec)) {
        (void)base::SystemFileOps().Unlink(tmp.string());  // a save that never got renamed
    }
    if (!fs::exists(path, ec)) {
        return std::nullopt;
    }
    // Template and scene names cannot be checked without content, so the file is left in place and
    // not treated as damaged.
    if (engine.GetContent() == nullptr) {
        return std::nullopt;
    }
    std::string why;
    std::optional<SavedRun> run;
    const std::uintmax_t size = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
    if (!fs::is_regular_file(path, ec)) {
        why = "it is not a regular file";
    } else if (ec) {
        why = "its size cannot be read: " + ec.message();
    } else if (size > kMaxFileBytes) {
        why = "it is " + std::to_string(size) + " bytes, far larger than a saved game";
    } else {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        if (in.is_open()) {
            bytes << in.rdbuf();
        }
        // An empty file does not count as unreadable: copying nothing sets the fail state on
        // `bytes`, not on `in`, and DecodeSavedRun then reports that it is empty.
        if (!in.is_open() || in.bad()) {
            why = "it cannot be read";
        } else {
            run = DecodeSavedRun(bytes.str(), *engine.GetContent(), GameIdentity().name, &why);
        }
    }
    // Each failure above leaves `run` empty and its reason in `why`, so they all end here.
    if (!run) {
        SetAside(dir, why);
    }
    return run;
}

bool StoreSavedRun(engine::Engine& engine, const SavedRun& run) {
    return StoreSavedRunBytes(engine, EncodeSavedRun(run, GameIdentity().name));
}

bool StoreSavedRunBytes(engine::Engine& engine, std::string_view bytes) {
    return StoreSavedRunBytesIn(engine.GetSettings().Dir(), bytes);
}

// Lets RunSave look up the folder on the main thread and hand its writer thread a copy of the
// path.
std::string SavedRunFolder(engine::Engine& engine) {
    return FolderOf(engine);
}

// Uses nothing of the engine but its log, so it can run away from the main thread. A failure is
// logged here and returned as false, which makes RunSave write again even if the bytes have not
// changed.
bool StoreSavedRunBytesIn(const std::string& dir, std::string_view bytes, base::FileOps& ops) {
    std::error_code ec;
    // The folder is there after the first save; a look at it costs no allocation, where making
    // a path of it does (every 3 seconds of play).
    struct stat info {};
    // stat follows links, so a link to a folder counts as the folder.
    if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        fs::create_directories(dir, ec);
    }
    std::string why = ec ? "creating the folder failed: " + ec.message() : "";
    // If the folder could not be made, the write is not tried and `why` keeps the folder's error;
    // otherwise the write fills it in.
    if (ec || !base::WriteFileAtomic(ops, dir, SavedRun::kFileName, bytes, &why)) {
        engine::Log::Warning("The game could not be saved to \"" +
                             (fs::path(dir) / SavedRun::kFileName).string() + "\": " + why);
        return false;
    }
    return true;
}

// Having no file is fine. A background write must have finished first, or it would put the file
// back; RunSave::Clear waits for that.
void ClearSavedRun(engine::Engine& engine) {
    const fs::path path = fs::path(FolderOf(engine)) / SavedRun::kFileName;
    std::error_code ec;
    if (fs::exists(path, ec)) {
        (void)base::SystemFileOps().Unlink(path.string());
    }
}

}  // namespace grubtide
