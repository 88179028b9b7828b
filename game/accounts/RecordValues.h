// How the game reads integers out of the player record ("users/<id>"): the record's readers
// take the text form of a value and parse it as a decimal 32-bit integer; InitializeUser alone
// converts the value itself (whole numbers as they are, fractions rounded half to even, texts
// of digits parsed). Also the log lines that both record components (SavePlayerData and
// BackendInit) write for a record write and a record read.
#pragma once

#include <optional>

#include "services/DataSnapshot.h"
#include "services/Status.h"
#include "services/Value.h"

namespace grubtide {

// The value's text form as a decimal 32-bit integer ("42", "-7"); none for anything else
// ("2.5", "", "12a", a number past 32 bits).
[[nodiscard]] std::optional<int> ParseRecordInt(const services::Value& value);

// The value converted to a 32-bit integer: integers as they are, doubles rounded to the nearest
// (halves to even), texts parsed as decimal; none when it does not convert or does not fit.
[[nodiscard]] std::optional<int> ConvertRecordInt(const services::Value& value);

// "Data saved successfully." or the error "Failed to save data: <error>".
void LogRecordSave(const services::Status& status);

// The lines of a ReadDataBackend read: its failure, "No data found for the user.", or
// "Data retrieved: Score = <s>, Hearts = <h>"; nothing when either child does not parse.
void LogRecordRead(const services::Result<services::DataSnapshot>& read);

}  // namespace grubtide
