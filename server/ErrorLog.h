// The server's error log: one line per event, "<UTC time> grubtide-server: <what>".
#pragma once

#include <cstdio>
#include <string_view>

namespace grubtide::server {

// Writes `line` with its time stamp and flushes, so a crash right after loses nothing; a null
// log writes nothing.
void WriteErrorLog(std::FILE* log, std::string_view line);

}  // namespace grubtide::server
