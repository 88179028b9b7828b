#include "game/flow/SavedRun.h"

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
constexpr std::uintmax_t kMaxFileBytes = 1U << 20;
constexpr float kMaxCoordinate = 100000.0f;  // world units: the field is 1080 x 1920
constexpr float kMaxSpeed = 1.0e6f;
constexpr float kMaxScale = 100.0f;
constexpr float kMaxCharge = 1.0e6f;

std::string Magic(std::string_view appName) {
    return std::string(appName) + "-run " + std::to_string(SavedRun::kFormatVersion);
}

std::string FolderOf(engine::Engine& engine) {
    return engine.GetSettings().Dir();
}

// Reads one JSON object's fields, each checked for its type and range; the first fault wins.
class Reader {
public:
    Reader(const Json& object, std::string where) : object_(object), where_(std::move(where)) {}

    [[nodiscard]] const std::string& Fault() const { return fault_; }
    [[nodiscard]] bool Ok() const { return fault_.empty(); }

    const Json* Get(const char* key) {
        seen_.insert(key);
        const auto it = object_.find(key);
        if (it == object_.end()) {
            Fail(std::string("\"") + key + "\" is missing");
            return nullptr;
        }
        return &*it;
    }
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
        for (const auto& [key, value] : object_.items()) {
            if (seen_.count(key) == 0) {
                Fail("\"" + key + "\" is not a field of a saved game");
                return;
            }
        }
    }
    void Fail(const std::string& what) {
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

Json BodyJson(const SavedBody& b) {
    return Json{{"template", b.templateName},
                {"x", b.x},
                {"y", b.y},
                {"rotation", b.rotation},
                {"vx", b.vx},
                {"vy", b.vy},
                {"spin", b.spin},
                {"scale", b.scale},
                {"marker", b.marker},
                {"armed", b.armed},
                {"blasted", b.blasted}};
}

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
    if (r.Ok() && !(b.scale > 0.0f)) {
        r.Fail("\"scale\" must be above 0");
    }
    if (r.Ok() && content.FindTemplate(b.templateName) == nullptr) {
        r.Fail("there is no template \"" + b.templateName + "\"");
    }
    *why = r.Fault();
    return r.Ok();
}

}  // namespace

std::string EncodeSavedRun(const SavedRun& run, std::string_view appName) {
    Json random = Json::array();
    for (std::uint64_t word : run.random) {
        random.push_back(base::Hex64(word));
    }
    Json bodies = Json::array();
    for (const SavedBody& b : run.bodies) {
        bodies.push_back(BodyJson(b));
    }
    const Json j = {
        {"scene", run.scene},
        {"heartsMode", run.heartsMode},
        {"hearts", run.hearts},
        {"livesTracker", run.livesTracker},
        {"score", run.score},
        {"queue", run.queue},
        {"range", run.range},
        {"seen", run.seen},
        {"charges",
         {{"tnt", run.tntCharge}, {"random", run.randomCharge}, {"upgrade", run.upgradeCharge}}},
        {"dropperX", run.dropperX},
        {"random", random},
        {"bodies", bodies}};
    return base::SealWithChecksum(Magic(appName) + "\n" + j.dump() + "\n");
}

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
    const size_t headerEnd = bytes.find('\n');
    const std::string_view header = bytes.substr(0, headerEnd);
    const std::string prefix = std::string(appName) + "-run ";
    if (!header.starts_with(prefix)) {
        return fail("it does not start with \"" + std::string(appName) + "-run\"");
    }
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
    const std::string_view text = body->substr(headerEnd + 1);
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        return fail("its game is not a JSON object");
    }
    SavedRun run;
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
        for (size_t i = 0; good && i < run.random.size(); ++i) {
            const Json& word = (*random)[i];
            good = word.is_string() && word.get<std::string>().size() == 16;
            std::uint64_t v = 0;
            for (char ch : good ? word.get<std::string>() : std::string()) {
                const int h = base::LowerHexValue(ch);
                good = good && h >= 0;
                v = (v << 4U) | static_cast<std::uint64_t>(h < 0 ? 0 : h);
            }
            run.random[i] = v;
        }
        if (!good) {
            r.Fail("\"random\" is not four words of 16 hex digits");
        } else if (run.random == base::SeededRandom::StateWords{}) {
            r.Fail("\"random\" is all zero, a state the generator never has");
        }
    }
    if (const Json* bodies = r.Get("bodies")) {
        if (!bodies->is_array() || bodies->size() > kMaxBodies) {
            r.Fail("\"bodies\" is not a list of at most " + std::to_string(kMaxBodies));
        } else {
            for (size_t i = 0; i < bodies->size() && r.Ok(); ++i) {
                SavedBody b;
                std::string bodyWhy;
                if (!ReadBody((*bodies)[i], i, content, b, &bodyWhy)) {
                    r.Fail(bodyWhy);
                }
                run.bodies.push_back(std::move(b));
            }
        }
    }
    r.NothingElse();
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
    for (int n = 1; fs::exists(aside, ec) && n < 1000; ++n) {
        aside = (fs::path(dir) / SavedRun::kDamagedName).string() + "." + std::to_string(n);
    }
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

bool HasSavedRunFile(engine::Engine& engine) {
    std::error_code ec;
    return fs::exists(fs::path(FolderOf(engine)) / SavedRun::kFileName, ec);
}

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
        if (!in.is_open() || in.bad()) {
            why = "it cannot be read";
        } else {
            run = DecodeSavedRun(bytes.str(), *engine.GetContent(), GameIdentity().name, &why);
        }
    }
    if (!run) {
        SetAside(dir, why);
    }
    return run;
}

bool StoreSavedRun(engine::Engine& engine, const SavedRun& run) {
    const std::string dir = FolderOf(engine);
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string why = ec ? "creating the folder failed: " + ec.message() : "";
    if (ec || !base::WriteFileAtomic(base::SystemFileOps(), dir, SavedRun::kFileName,
                                     EncodeSavedRun(run, GameIdentity().name), &why)) {
        engine::Log::Warning("The game could not be saved to \"" +
                             (fs::path(dir) / SavedRun::kFileName).string() + "\": " + why);
        return false;
    }
    return true;
}

void ClearSavedRun(engine::Engine& engine) {
    const fs::path path = fs::path(FolderOf(engine)) / SavedRun::kFileName;
    std::error_code ec;
    if (fs::exists(path, ec)) {
        (void)base::SystemFileOps().Unlink(path.string());
    }
}

}  // namespace grubtide
