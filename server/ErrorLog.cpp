#include "ErrorLog.h"

#include <ctime>

namespace grubtide::server {

void WriteErrorLog(std::FILE* log, std::string_view line) {
    if (log == nullptr) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::fprintf(log, "%s grubtide-server: %.*s\n", stamp, static_cast<int>(line.size()),
                 line.data());
    std::fflush(log);
}

}  // namespace grubtide::server
