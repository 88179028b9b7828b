#include "server/ErrorLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace grubtide::server {
namespace {

// The lines of `file` without their time stamps ("<time> grubtide-server: ").
std::vector<std::string> Lines(std::FILE* file) {
    std::rewind(file);
    std::vector<std::string> lines;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        std::string line(buffer);
        line.pop_back();
        lines.push_back(line.substr(line.find("grubtide-server: ") + 17));
    }
    return lines;
}

// An outage fails every request alike: the first line is written, the rest of its window
// summed in one line, while lines of other kinds still come through.
TEST(ErrorLog, RepeatedLinesAreSummedPerKindAndWindow) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        const ErrorLog log(file, std::chrono::seconds(1));
        for (int i = 0; i < 1205; ++i) {
            log.Write("storage error: down",
                      "storage error on GET /v1/x" + std::to_string(i) + ": down");
            if (i == 600) {
                log.Write("internal error: once");
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        log.Flush();
        log.Write("storage error: down", "storage error on GET /v1/again: down");
        const ErrorLog copy = log;  // copies share the counts
        copy.Write("storage error: down", "storage error on GET /v1/again2: down");
    }  // the last copy gone, the cut-short window is summed too
    const std::vector<std::string> expected = {
        "storage error on GET /v1/x0: down",
        "internal error: once",
        "… 1,204 more like this in 1 s: storage error: down",
        "storage error on GET /v1/again: down",
        "… 1 more like this in 1 s: storage error: down",
    };
    EXPECT_EQ(Lines(file), expected);
    std::fclose(file);
}

}  // namespace
}  // namespace grubtide::server
