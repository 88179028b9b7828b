// Run records from hostile uploads: the record parser either reads a record that writes back
// to the same record, or names what is wrong; the verifier replays what parses, within its
// frame limit, and gives a verdict with a reason for every refusal.
#include <string>
#include <string_view>

#include "FuzzTargets.h"
#include "base/TempDir.h"
#include "engine/core/Log.h"
#include "game/replay/RunRecord.h"
#include "game/replay/Verifier.h"

namespace grubtide::fuzz {

std::string FuzzRunRecord(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<RunRecord> record = RunRecord::Parse(text, &error);
    if (!record) {
        return error.empty() ? "a refusal without a reason" : "";
    }
    if (record->frames < 1 || record->frames > RunRecord::kMaxFrames) {
        return "frames out of range: " + std::to_string(record->frames);
    }
    for (const RunEvent& e : record->events) {
        if (e.frame < 1 || e.frame > record->frames) {
            return "an event outside the record's frames";
        }
    }
    const std::optional<RunRecord> again = RunRecord::Parse(record->ToJson(), &error);
    if (!again) {
        return "a parsed record does not parse again: " + error;
    }
    if (!(*again == *record)) {
        return "a record written back reads differently";
    }
    return "";
}

std::string FuzzVerifier(const std::uint8_t* data, std::size_t size) {
    static const base::TempDir scratch("fuzz-verifier");
    engine::Log::SetStderr(false);
    VerifyOptions options;
    options.version = "fuzz";
    options.contentDirs = {GRUBTIDE_SOURCE_CONTENT_DIR};
    options.prefDir = scratch.Path().string();
    options.maxFrames = 300;  // the loop runs many: each replay stays short
    const Verdict verdict =
        VerifyRun(std::string_view(reinterpret_cast<const char*>(data), size), options);
    if (verdict.accepted != verdict.reason.empty()) {
        return verdict.accepted ? "accepted with a reason: " + verdict.reason
                                : "refused without a reason";
    }
    if (verdict.frames > options.maxFrames) {
        return "replayed past the frame limit: " + std::to_string(verdict.frames);
    }
    return "";
}

}  // namespace grubtide::fuzz
