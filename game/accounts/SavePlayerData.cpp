/*
 * Starts reads and writes on player records in the cloud database and logs how they end. OnLoad
 * has to run first, since it fetches the root reference from which the operations build their
 * paths. The methods return before the database has answered, and results reach handlers later.
 * The handlers that log reads for ReadUserData, ReadDataBackend and Fetch are wrapped by
 * OnMainAlways; the others are passed bare and hold no pointer to this component.
 */
#include "game/accounts/SavePlayerData.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/accounts/AccountServices.h"
#include "game/accounts/RecordValues.h"

namespace grubtide {

namespace Log = engine::Log;
using services::DataSnapshot;
using services::MaxResult;
using services::Result;
using services::Status;
using services::Value;

namespace {}  // namespace

void SavePlayerData::Reflect(engine::Fields& f) {
    f.Field("userID", userID);
    f.Field("nameTest", nameTest);
    f.Field("heartTest", heartTest);
    f.Field("scoreTest", scoreTest);
    f.Method("SaveData", [this] { SaveData(); });
    f.Method("ReadUserData", [this] { ReadUserData(); });
}

void SavePlayerData::OnLoad() {
    // The root is taken once and kept. Without account services the reference stays as it was
    // default-constructed.
    if (AccountServices* s = AccountServices::Of(GetEngine())) {
        databaseReference_ = s->Database()->RootReference();
    }
}

// The three writes are independent of each other, so one may fail while the others are stored;
// each failure gets its own warning naming its key.
void SavePlayerData::SaveData() {
    Log::Info("Saving Begin...");
    const services::DatabaseReference user = databaseReference_.Child("users").Child(userID);
    // Their outcome is not reported, but a write that fails must not pass in silence.
    const auto warnOnFailure = [](const char* key) {
        // Captures only the pointer to the key. That holds because the keys passed below are
        // string literals, which are still there when the write answers.
        return [key](const Status& written) {
            if (!written.IsOk()) {
                Log::Warning(std::string("Saving \"") + key + "\" failed: " + written.Error());
            }
        };
    };
    user.Child("name").SetValue(nameTest, warnOnFailure("name"));
    user.Child("heart").SetValue(heartTest, warnOnFailure("heart"));
    user.Child("score").SetValue(scoreTest, warnOnFailure("score"));
    // Logged once the writes are started, so a warning about one of them can still follow this
    // line.
    Log::Info("...Saving Ended");
}

// Reads first and writes only when the read succeeded and found nothing. The read alone could not
// decide the creation, because another device may create the record between the two steps;
// CreateIfAbsent settles that.
void SavePlayerData::InitializeUser(const std::string& id) {
    if (id.empty()) {
        Log::Error("UserID is null or empty. Cannot initialize user.");
        return;
    }
    // Only log and the database: runs on the worker, also after this component is gone.
    const services::DatabaseReference record = databaseReference_.Child("users").Child(id);
    // The reference is copied into the handler because the local is gone when the answer arrives,
    // and `this` may be gone as well.
    record.GetValueOnce([record](const Result<DataSnapshot>& read) {
        if (!read.status.IsOk()) {
            // A failed read must never overwrite a stored record with defaults.
            Log::Warning("Reading the record failed, so nothing is written: " +
                         read.status.Error());
            return;
        }
        if (!read.value.Exists()) {
            Log::Info("User does not exist. Assigning default lives.");
            // Created only if still absent: a record made meanwhile by another device stays.
            record.CreateIfAbsent(Value::MapOf({{"hearts", 5}, {"score", 0}}),
                                  [](const Result<bool>& created) {
                                      // Three endings: an error is logged as a failed save, true
                                      // as a save, and false, when a record appeared after the
                                      // read, leaves no line.
                                      if (!created.status.IsOk()) {
                                          LogRecordSave(created.status);
                                      } else if (created.value) {
                                          Log::Info("Data saved successfully.");
                                      }
                                  });
            return;
        }
        const DataSnapshot hearts = read.value.Child("hearts");
        // A record without "hearts" is logged as having 5 lives, the number a new record starts
        // with, but nothing is written to it. A stored 3.7 is logged as 4, and a text such as
        // "abc" gives none and no line.
        const std::optional<int> lives =
            hearts.Exists() ? ConvertRecordInt(hearts.GetValue()) : std::optional<int>(5);
        if (lives) {
            Log::Info("User exists. Current lives: " + std::to_string(*lives));
        }
    });
}

// Both numbers travel in one update and share one outcome line, unlike the separate writes of
// SaveData. LogRecordSave is a free function, so the handler needs nothing from this component.
void SavePlayerData::SaveDataBackend(const std::string& id, int hearts, int score) {
    if (id.empty()) {
        Log::Error("UserID is null or empty. Cannot save data.");
        return;
    }
    // Children, not the whole record: "username" and "highscore" stay.
    databaseReference_.Child("users").Child(id).UpdateChildren(
        Value::MapOf({{"hearts", hearts}, {"score", score}}).AsMap(), LogRecordSave);
}

void SavePlayerData::ReadUserData() {
    const std::string id = GetEngine().DeviceId();
    databaseReference_.Child("users").Child(id).GetValueOnce(
        AccountServices::OnMainAlways<Result<DataSnapshot>>(
            GetEngine(), [](const Result<DataSnapshot>& read) {
                // The status is tested before Exists so that a failed read is not reported as a
                // missing record.
                if (!read.status.IsOk()) {
                    Log::Error("Failed to read data: " + read.status.Error());
                } else if (read.value.Exists()) {
                    for (const DataSnapshot& child : read.value.Children()) {
                        Log::Info(child.Key() + ": " + child.GetValue().ToText());
                    }
                } else {
                    Log::Warning("No data found for this user.");
                }
            }));
}

void SavePlayerData::ReadDataBackend(const std::string& id) {
    if (id.empty()) {
        Log::Error("UserID is null or empty. Cannot read data.");
        return;
    }
    databaseReference_.Child("users").Child(id).GetValueOnce(
        AccountServices::OnMainAlways<Result<DataSnapshot>>(GetEngine(), LogRecordRead));
}

// Two comparisons guard the stored value. The caller's highScore only spares a request that could
// not help, and an equal score stops there too; the server's comparison decides. With score 120,
// highScore 100 and 150 stored, the request is sent, 150 stays and the log says it was kept.
void SavePlayerData::UpdateHighScore(const std::string& id, int score, int highScore) {
    if (score <= highScore) {
        return;
    }
    // Compared with the stored value on the server, in one transaction: never lowered.
    databaseReference_.Child("users")
        .Child(id)
        .Child("highscore")
        .SetMax(score, [](const Result<MaxResult>& raised) {
            if (!raised.status.IsOk()) {
                Log::Error("Failed to update high score: " + raised.status.Error());
            } else if (raised.value.changed) {
                Log::Info("High score updated successfully!");
            } else {
                Log::Info("High score kept: " + std::to_string(raised.value.stored) +
                          " is already stored");
            }
        });
}

// For an empty id the -1 is the whole answer: `done` is not called.
int SavePlayerData::GetHearts(const std::string& id, IntCallback done) {
    if (id.empty()) {
        Log::Error("UserID is null or empty. Cannot fetch hearts.");
        return -1;
    }
    return Fetch(id, "hearts", std::move(done));
}

int SavePlayerData::GetScore(const std::string& id, IntCallback done) {
    if (id.empty()) {
        Log::Error("UserID is null or empty. Cannot fetch score.");
        return -1;
    }
    return Fetch(id, "score", std::move(done));
}

// The return value is 0 whatever is stored; the number itself comes only through `done`. With 7
// stored under the key, the caller gets 0 now and `done` receives 7 later.
int SavePlayerData::Fetch(const std::string& id, const char* key, IntCallback done) {
    // Compares the characters, not the pointers. The result only picks the wording of the log
    // lines.
    const bool isScore = std::string_view(key) == "score";
    // The request record: its value is 0 when the read starts, which is what the caller gets
    // at once; the handler fills it in later.
    auto request = std::make_shared<int>(0);
    // Copied before the read starts, so what is returned does not depend on how soon the handler
    // runs.
    const int atStart = *request;
    // The caller's callback may touch its own objects: delivered on the main thread, and only
    // while this component lives.
    std::function<void(const std::optional<int>&)> deliver;
    if (done) {
        // Only the callback is tied to this component's life. The handler around it uses
        // OnMainAlways, so the log lines are written even when the callback is dropped.
        deliver = AccountServices::OnMain<SavePlayerData, std::optional<int>>(
            *this, [done](SavePlayerData&, const std::optional<int>& value) { done(value); });
    }
    databaseReference_.Child("users").Child(id).Child(key).GetValueOnce(
        AccountServices::OnMainAlways<Result<DataSnapshot>>(
            GetEngine(), [request, isScore, deliver](const Result<DataSnapshot>& read) {
                std::optional<int> value;
                // A value that exists but is not an integer takes this branch and logs nothing; it
                // shows only as none in `done`.
                if (read.status.IsOk() && read.value.Exists()) {
                    value = ParseRecordInt(read.value.GetValue());
                    if (value) {
                        *request = *value;
                        if (isScore) {
                            Log::Info("Fetched score: " + std::to_string(*value));
                        }
                    }
                } else {
                    Log::Warning(isScore ? "Failed to fetch score or score does not exist."
                                         : "Failed to fetch hearts or hearts do not exist.");
                    if (!read.status.IsOk()) {
                        Log::Warning("Reading the record failed: " + read.status.Error());
                    }
                }
                // Placed after both branches so that a failed read or a missing value also reaches
                // the caller, as none.
                if (deliver) {
                    deliver(value);
                }
            }));
    return atStart;
}

}  // namespace grubtide
