// Operations on the player record "users/<id>" of the cloud database: create it with defaults,
// write hearts and score, write single children, raise the stored high score, read it, list it,
// fetch the hearts or the score. Every outcome is a device-log line; no game state changes.
//
// Nothing in the game calls these; scene controls or other components may. Handlers that only
// log or write run also after this component is gone; the callback forms of GetHearts and
// GetScore hand their value over on the main thread, and only while this component lives.
// Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "services/CloudDatabase.h"

namespace grubtide {

class SavePlayerData : public engine::Component {
public:
    // Fetched value, or none when the read failed or the value is missing or not an integer.
    using IntCallback = std::function<void(std::optional<int>)>;

    std::string userID;    // the record SaveData writes to
    std::string nameTest;  // written to "name" by SaveData
    int heartTest = 0;     // written to "heart" by SaveData
    int scoreTest = 0;     // written to "score" by SaveData

    void OnLoad() override;
    void Reflect(engine::Fields& f) override;

    // Starts writes of "name", "heart" and "score" under users/userID; reports no outcome.
    void SaveData();
    // Creates {"hearts": 5, "score": 0} at users/<id> unless a record exists there (decided
    // atomically by the server, so two devices never overwrite each other).
    void InitializeUser(const std::string& id);
    // Sets "hearts" and "score" of users/<id> and leaves every other child as it is.
    void SaveDataBackend(const std::string& id, int hearts, int score);
    // Lists the children of the device's own record, users/<device id>.
    void ReadUserData();
    // Logs the score and hearts of users/<id>.
    void ReadDataBackend(const std::string& id);
    // When score > highScore, raises users/<id>/highscore to score; a higher stored value stays
    // (compared by the server, atomically).
    void UpdateHighScore(const std::string& id, int score, int highScore);
    // -1 for an empty id; otherwise 0 at once, since the read is only started. `done` (main
    // thread) receives the fetched value.
    [[nodiscard]] int GetHearts(const std::string& id, IntCallback done = {});
    [[nodiscard]] int GetScore(const std::string& id, IntCallback done = {});

private:
    [[nodiscard]] int Fetch(const std::string& id, const char* key, IntCallback done);

    services::DatabaseReference databaseReference_;
};

}  // namespace grubtide
