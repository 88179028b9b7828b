/*
 * Turns script text into a list of events sorted by frame, and finds the events of one frame in
 * it. Load reads a file whole and hands it to Parse, which cuts it into lines, skips blank and
 * comment lines and gives the others to ParseLine. ParseLine takes words off the front: the frame,
 * then the action, which decides how the remainder is read. The first bad line ends the parse with
 * a reason, to which Parse adds the line number and Load the path. EventsAt relies on the sort at
 * the end of Parse.
 */
#include "engine/runner/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "base/Text.h"

namespace engine {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// The result is a view into the same characters, not a copy, so it lasts only as long as the
// script text.
std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) {
        s.remove_prefix(1);
    }
    return s;
}

std::string_view Trim(std::string_view s) {
    s = TrimLeft(s);
    while (!s.empty() && IsSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Takes the next space-separated word off the front of s.
std::string_view NextWord(std::string_view& s) {
    // Blanks in front go first, so an empty word means the line has run out. From " 10 20" this
    // returns "10" and leaves " 20".
    s = TrimLeft(s);
    size_t n = 0;
    while (n < s.size() && !IsSpace(s[n])) {
        ++n;
    }
    std::string_view word = s.substr(0, n);
    s.remove_prefix(n);
    return word;
}

// Keeps messages short: a text of 41 characters shows its first 40 and then "...".
std::string Quote(std::string_view s) {
    constexpr size_t kShown = 40;
    std::string out(1, '"');
    out.append(s.substr(0, kShown));
    out.append(s.size() > kShown ? "...\"" : "\"");
    return out;
}

// Each helper returns false and sets *why on a bad line.
bool ParseFrame(std::string_view word, int* frame, std::string* why) {
    const char* end = word.data() + word.size();
    auto [p, ec] = std::from_chars(word.data(), end, *frame);
    // The number must fill the whole word: "12x" stops at the x and is refused. A number too large
    // for an int still moves p past its digits, so it gets through here to the range message
    // below.
    if (word.empty() || ec == std::errc::invalid_argument || p != end) {
        *why = "the frame " + Quote(word) + " is not a whole number";
        return false;
    }
    // On overflow from_chars leaves *frame as it was, so the error code has to be tested as well
    // as the value.
    if (ec == std::errc::result_out_of_range || *frame > InputScript::kMaxFrame) {
        *why = "the frame " + Quote(word) + " is too large (at most " +
               std::to_string(InputScript::kMaxFrame) + ")";
        return false;
    }
    if (*frame < 1) {
        *why = "the frame " + Quote(word) + " is before the first frame (frames count from 1)";
        return false;
    }
    return true;
}

bool ParseCoordinate(std::string_view word, const char* axis, float limit, float* out,
                     std::string* why) {
    double v = 0.0;
    // A NaN has to be caught here: both comparisons of the range test below are false for it, so
    // it would pass.
    if (!base::ParseDouble(word, &v) || !std::isfinite(v)) {
        *why = std::string(axis) + " " + Quote(word) + " is not a number";
        return false;
    }
    if (v < 0.0 || v > limit) {
        *why = std::string(axis) + " " + Quote(word) + " is outside the play field (0.." +
               std::to_string(static_cast<int>(limit)) + ")";
        return false;
    }
    *out = static_cast<float>(v);
    return true;
}

// What may follow the numbers of a down, move or up line: nothing, or a comment.
bool ExpectEnd(std::string_view rest, std::string_view action, const char* shape,
               std::string* why) {
    rest = TrimLeft(rest);
    if (!rest.empty() && rest.front() != '#') {
        *why = std::string(action) + " takes " + shape + "; unexpected " + Quote(rest);
        return false;
    }
    return true;
}

bool ParseLine(std::string_view line, ScriptEvent* e, std::string* why) {
    std::string_view rest = line;
    if (!ParseFrame(NextWord(rest), &e->frame, why)) {
        return false;
    }
    const std::string_view action = NextWord(rest);
    if (action == "down" || action == "move") {
        e->action = action == "down" ? ScriptAction::Down : ScriptAction::Move;
        const char* shape = "an x and a y";
        const std::string_view x = NextWord(rest);
        const std::string_view y = NextWord(rest);
        // A '#' where a number belongs starts a comment, so "5 down 10 # 20" is reported as
        // lacking its y, not as having a bad one.
        if (x.empty() || x.front() == '#' || y.empty() || y.front() == '#') {
            *why = std::string(action) + " needs " + shape;
            return false;
        }
        // Stops at the first failure, so *why describes the leftmost problem.
        return ParseCoordinate(x, "x", kFieldWidth, &e->position.x, why) &&
               ParseCoordinate(y, "y", kFieldHeight, &e->position.y, why) &&
               ExpectEnd(rest, action, shape, why);
    }
    if (action == "up") {
        e->action = ScriptAction::Up;
        return ExpectEnd(rest, action, "nothing", why);
    }
    if (action == "click") {
        e->action = ScriptAction::Click;
        // Only the ends are trimmed; spaces inside the name are kept.
        e->name = std::string(Trim(rest));
        if (e->name.empty()) {
            *why = "click needs an object name";
            return false;
        }
        return true;
    }
    if (action == "text") {
        e->action = ScriptAction::Text;
        // The first '=' splits the line, so a text may contain '=' but a name cannot: "5 text Box
        // = a=b" gives "Box" and "a=b".
        const size_t eq = rest.find('=');
        if (eq == std::string_view::npos) {
            *why = "text needs \"<object name> = <text>\"; no '=' found";
            return false;
        }
        e->name = std::string(Trim(rest.substr(0, eq)));
        if (e->name.empty()) {
            *why = "text needs an object name before '='";
            return false;
        }
        std::string_view value = rest.substr(eq + 1);
        if (!value.empty() && value.front() == ' ') {
            value.remove_prefix(1);
        }
        // Not trimmed: further spaces at either end belong to the text, and nothing after '='
        // gives an empty text, which is valid.
        e->text = std::string(value);
        return true;
    }
    if (action == "key" || action == "pad") {
        const std::string_view name = NextWord(rest);
        const std::string_view state = NextWord(rest);
        const char* shape = action == "key" ? "a key name and down or up"
                                            : "a button and down or up, or an axis and a value";
        if (name.empty() || name.front() == '#' || state.empty() || state.front() == '#') {
            *why = std::string(action) + " needs " + shape;
            return false;
        }
        // Worked out before the name is looked up, but reported only further down, since an axis
        // takes a number in this place.
        const bool upOrDown = state == "down" || state == "up";
        e->down = state == "down";
        if (action == "key") {
            e->action = ScriptAction::Key;
            const auto key = KeyFromName(name);
            if (!key) {
                *why = "unknown key " + Quote(name);
                return false;
            }
            e->key = *key;
        } else if (const auto button = PadButtonFromName(name)) {
            // Buttons are looked up before axes, so a name known as both would count as a button.
            e->action = ScriptAction::PadButton;
            e->padButton = *button;
        } else if (const auto axis = PadAxisFromName(name)) {
            e->action = ScriptAction::PadAxis;
            e->padAxis = *axis;
            double v = 0.0;
            if (!base::ParseDouble(state, &v) || !std::isfinite(v) || v < -1.0 || v > 1.0) {
                *why = "the axis value " + Quote(state) + " is not a number from -1 to 1";
                return false;
            }
            e->value = static_cast<float>(v);
            // An axis line ends here and skips the down or up check that keys and buttons share.
            return ExpectEnd(rest, action, shape, why);
        } else {
            *why = "unknown gamepad button or axis " + Quote(name);
            return false;
        }
        if (!upOrDown) {
            *why = std::string(action) + " " + std::string(name) + " needs down or up, not " +
                   Quote(state);
            return false;
        }
        return ExpectEnd(rest, action, shape, why);
    }
    if (action == "focus") {
        e->action = ScriptAction::Focus;
        const std::string_view state = NextWord(rest);
        if (state != "lost" && state != "gained") {
            *why = "focus needs lost or gained";
            return false;
        }
        e->focused = state == "gained";
        return ExpectEnd(rest, action, "lost or gained", why);
    }
    *why = action.empty() || action.front() == '#'
               ? std::string("an event is missing after the frame")
               : "unknown event " + Quote(action) +
                     " (expected down, move, up, click, text, key, pad or focus)";
    return false;
}

}  // namespace

std::optional<InputScript> InputScript::Parse(std::string_view text, std::string* error) {
    InputScript script;
    int lineNo = 0;
    size_t pos = 0;
    // The <= lets pos equal the size once, which reads an empty last line that is skipped; empty
    // text thus gives an empty script. Without a further newline eol is the size, and pos moves
    // one past it and ends the loop.
    while (pos <= text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) {
            eol = text.size();
        }
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNo;
        // Has to go before the line is parsed: a text event keeps its line's end as it stands and
        // would take the '\r' along.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::string_view content = TrimLeft(line);
        if (content.empty() || content.front() == '#') {
            continue;
        }
        // A new event for each line, so fields its action does not use keep their defaults.
        ScriptEvent e;
        std::string why;
        if (!ParseLine(content, &e, &why)) {
            if (error != nullptr) {
                *error = "line " + std::to_string(lineNo) + ": " + why;
            }
            return std::nullopt;
        }
        e.line = lineNo;
        script.events_.push_back(std::move(e));
    }
    // The sort must be stable: a down and an up of the same frame could otherwise trade places.
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return script;
}

std::optional<InputScript> InputScript::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error != nullptr) {
            *error = path + ": cannot read the script file";
        }
        return std::nullopt;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    std::string why;
    auto script = Parse(buffer.str(), &why);
    // Parse writes to a local string, so a null error is fine and the path can be put in front.
    if (!script && error != nullptr) {
        *error = path + ": " + why;
    }
    return script;
}

// Two binary searches on the sorted list. With events at frames 1, 3, 3 and 7, frame 3 gives lo =
// 1 and hi = 3, so two events; frame 4 gives lo = hi = 3, an empty span.
std::span<const ScriptEvent> InputScript::EventsAt(int frame) const {
    auto lo = std::lower_bound(events_.begin(), events_.end(), frame,
                               [](const ScriptEvent& e, int f) { return e.frame < f; });
    auto hi = std::upper_bound(lo, events_.end(), frame,
                               [](int f, const ScriptEvent& e) { return f < e.frame; });
    // Starts from data() because lo may be the end of the list, which must not be dereferenced.
    return {events_.data() + (lo - events_.begin()), static_cast<size_t>(hi - lo)};
}

}  // namespace engine
