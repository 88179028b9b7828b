/*
 * Keeps the newest refused run per board in memory and writes the whole map to a JSON file after
 * each change. The constructor fills the map from that file, all or nothing. Board names are
 * folded to a tab first, so daily runs of different days share one entry. A failed write is only
 * logged: the map still holds the change, and the next Store writes it again.
 */
#include "game/replay/RunRefusals.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/FileOps.h"
#include "engine/core/Log.h"

namespace grubtide {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxFileBytes = 64 * 1024;  // a few short lines per board
constexpr std::size_t kMaxReasonBytes = 1000;

}  // namespace

RunRefusals::RunRefusals(fs::path prefDir) : dir_(std::move(prefDir)) {
    const fs::path path = dir_ / kFileName;
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    // Without exceptions, bad or empty text parses to a discarded value. An oversized file gets
    // the same value unparsed, so both fail the object check below.
    const nlohmann::json j = bytes.size() <= kMaxFileBytes
                                 ? nlohmann::json::parse(bytes, nullptr, false)
                                 : nlohmann::json(nlohmann::json::value_t::discarded);
    bool whole = j.is_object();
    if (whole) {
        for (const auto& [tab, entry] : j.items()) {
            const auto score = entry.find("score");
            const auto reason = entry.find("reason");
            // A key must already be a tab name: "daily-2026-12-30" folds to "daily", differs, and
            // so spoils the file.
            if (Tab(tab) != tab || !entry.is_object() || score == entry.end() ||
                !score->is_number_integer() || reason == entry.end() || !reason->is_string()) {
                whole = false;
                break;
            }
            services::RunState& run = latest_[tab];
            run.board = tab;
            run.status = "not taken";
            run.claimedScore = score->get<std::int64_t>();
            run.reason = reason->get<std::string>().substr(0, kMaxReasonBytes);
        }
    }
    // Entries before the bad one are already in the map, hence the clear.
    if (!whole) {
        latest_.clear();
        fs::rename(path, fs::path(path).concat(".damaged"), ec);
        engine::Log::Warning("The list of refused runs in \"" + path.string() +
                             "\" is damaged; it is set aside and starts empty");
    }
}

std::string RunRefusals::Tab(std::string_view board) {
    if (board == "daily" || board.starts_with("daily-")) {
        return "daily";
    }
    if (board == "endless" || board == "pizza" || board == "braai") {
        return std::string(board);
    }
    return {};
}

void RunRefusals::Refused(std::string_view board, std::int64_t score, std::string reason) {
    const std::string tab = Tab(board);
    if (tab.empty()) {
        return;
    }
    services::RunState& run = latest_[tab];
    run.board = tab;
    run.status = "not taken";
    run.claimedScore = score;
    // The min lets resize only shorten; a longer size would pad the reason with zero bytes.
    reason.resize(std::min(reason.size(), kMaxReasonBytes));
    run.reason = std::move(reason);
    Store();
}

void RunRefusals::Taken(std::string_view board) {
    // A daily run taken for one day also clears another day's refusal, as both fold to "daily".
    const auto it = latest_.find(Tab(board));
    if (it != latest_.end()) {
        latest_.erase(it);
        Store();
    }
}

std::optional<services::RunState> RunRefusals::Latest(std::string_view board) const {
    const auto it = latest_.find(Tab(board));
    if (it == latest_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void RunRefusals::Store() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [tab, run] : latest_) {
        j[tab] = {{"score", run.claimedScore}, {"reason", run.reason}};
    }
    std::string why;
    // Cutting a reason at 1000 bytes can split a UTF-8 character; the replace handler substitutes
    // it where dump would otherwise throw.
    if (!base::WriteFileAtomic(
            base::SystemFileOps(), dir_.string(), kFileName,
            j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), &why)) {
        engine::Log::Warning("The list of refused runs could not be kept: " + why);
    }
}

}  // namespace grubtide
