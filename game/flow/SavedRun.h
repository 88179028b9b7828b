// A game in progress as the device keeps it, so a player who quits, closes the window or has the
// game killed can go on where they were: the file "run" in the preference folder, beside the
// settings store (which holds only the high scores) but apart from it.
//
// File format (text, written whole and atomically: run.tmp, fsync, rename, folder fsync):
//   grubtide-run 1               magic ("<app name>-run") and format version
//   {...}                        the run as one line of JSON (fields below)
//   fnv1a64 0123456789abcdef     FNV-1a 64 of every byte before this line
// JSON fields: scene, heartsMode, hearts, livesTracker, score, queue (template names, "" for an
// empty entry), range and seen (the drop controller's tier unlocks), charges {tnt, random,
// upgrade}, dropperX, random (the generator's four state words as 16 hex digits each), bodies
// [{template, x, y, rotation, vx, vy, spin, scale, marker, armed, blasted}]: every food and
// ability item in play. Numbers keep their exact float values.
//
// A file that fails any check (magic, version, checksum, shape, a number out of range, a scene
// or template this content does not have) is never used: it is set aside as run.damaged (or
// run.damaged.N), with a warning in the device log, and the game starts as if none was there.
// Main thread only.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileOps.h"
#include "base/SeededRandom.h"

namespace engine {
class Content;
class Engine;
}  // namespace engine

namespace grubtide {

// A food or an ability item in play.
struct SavedBody {
    std::string templateName;
    float x = 0.0f;  // world units
    float y = 0.0f;
    float rotation = 0.0f;  // degrees
    float vx = 0.0f;        // world units per second
    float vy = 0.0f;
    float spin = 0.0f;    // degrees per second
    float scale = 1.0f;   // local scale (below the template's while a merge grows it in)
    bool marker = false;  // still carries its height marker (not yet settled inside)
    bool armed = false;   // a bomb armed by the container top
    int blasted = 0;      // a bomb's finds so far
    bool operator==(const SavedBody&) const = default;
};

struct SavedRun {
    static constexpr int kFormatVersion = 1;
    static constexpr const char* kFileName = "run";
    static constexpr const char* kDamagedName = "run.damaged";

    std::string scene;
    bool heartsMode = false;
    int hearts = 0;
    int livesTracker = 0;
    int score = 0;
    std::vector<std::string> queue;
    int range = 1;
    std::array<bool, 4> seen{};  // tiers 2..5 have shown
    float tntCharge = 0.0f;
    float randomCharge = 0.0f;
    float upgradeCharge = 0.0f;
    float dropperX = 540.0f;
    base::SeededRandom::StateWords random{};
    std::vector<SavedBody> bodies;
    bool operator==(const SavedRun&) const = default;
};

// The file's bytes for a run of the application `appName`.
[[nodiscard]] std::string EncodeSavedRun(const SavedRun& run, std::string_view appName);
// The same bytes into `out`, which keeps its room from one save to the next.
void EncodeSavedRun(const SavedRun& run, std::string_view appName, std::string& out);
// Parses and checks a whole file against the content it will be restored into. Nullopt with
// *why ("the checksum does not match its contents") when it cannot be used.
[[nodiscard]] std::optional<SavedRun> DecodeSavedRun(std::string_view bytes,
                                                     const engine::Content& content,
                                                     std::string_view appName, std::string* why);

// The saved run in the engine's preference folder, checked against its content; none when
// there is none or it cannot be used (then it is set aside with a warning, see above). A
// leftover run.tmp of an interrupted save is removed.
[[nodiscard]] std::optional<SavedRun> LoadSavedRun(engine::Engine& engine);
// Writes the run atomically. False (with a warning logged) when it could not be written; the
// previous save is then still whole.
bool StoreSavedRun(engine::Engine& engine, const SavedRun& run);
// The same for the bytes EncodeSavedRun made.
bool StoreSavedRunBytes(engine::Engine& engine, std::string_view bytes);
// The folder the save lives in (the engine's preference folder), and the same store into it,
// which touches no engine: any thread (the log is thread-safe).
[[nodiscard]] std::string SavedRunFolder(engine::Engine& engine);
bool StoreSavedRunBytesIn(const std::string& dir, std::string_view bytes,
                          base::FileOps& ops = base::SystemFileOps());
// Removes the saved run, if any: the game it kept is over or was left.
void ClearSavedRun(engine::Engine& engine);
[[nodiscard]] bool HasSavedRunFile(engine::Engine& engine);

}  // namespace grubtide
