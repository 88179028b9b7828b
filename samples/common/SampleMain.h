// What every sample's main() does: reads a small command line, runs the sample's scene through
// the engine's runner (a window, or headless with scripted input), and writes what was asked.
//
//   sample-<name> [--headless] [--frames N] [--seed S] [--script FILE] [--dump FILE]
//                 [--log FILE] [--screenshot FILE] [--help] [--version]
//
// Exit codes as every program of the project: 0 done, 1 failed, 2 bad arguments.
#pragma once

#include <functional>

namespace engine {
class ComponentRegistry;
}

namespace samples {

struct Sample {
    const char* program;     // "sample-ui"
    const char* contentDir;  // the sample's folder (project.json, scenes/)
    const char* scene;       // the scene it starts in
    // Registers the sample's own components (none for content-only samples).
    std::function<void(engine::ComponentRegistry&)> registerComponents;
};

[[nodiscard]] int RunSample(int argc, char** argv, const Sample& sample);

}  // namespace samples
