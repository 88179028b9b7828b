// A sink takes the lines meant for stderr, level and text, while files and captures go on
// receiving them; quiet stderr quiets the sink too.
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<engine::LogLine> gSunk;

void Collect(engine::LogLevel level, std::string_view head, std::string_view tail) {
    gSunk.push_back({level, std::string(head) + std::string(tail)});
}

TEST(Log, ASinkTakesTheStderrLinesInWholeAndCapturesStillSeeThem) {
    gSunk.clear();
    engine::LogCapture capture;
    engine::Log::SetSink(Collect);
    engine::Log::Info("First contact with: ", "Food 3(Clone)");
    engine::Log::Warning("a warning");
    engine::Log::SetStderr(false);
    engine::Log::Error("quiet");
    engine::Log::SetStderr(true);
    engine::Log::SetSink(nullptr);
    engine::Log::Info("back on stderr");
    const std::vector<engine::LogLine> want = {
        {engine::LogLevel::Info, "First contact with: Food 3(Clone)"},
        {engine::LogLevel::Warning, "a warning"},
    };
    EXPECT_EQ(gSunk, want);
    EXPECT_EQ(capture.Lines().size(), 4u);
}

}  // namespace
