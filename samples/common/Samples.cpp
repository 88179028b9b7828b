/*
 * Describes each sample as a name, a content folder, a starting scene and a function that
 * registers its component, ready for RunSample.
 */
#include "Samples.h"

#include "ClickCounter.h"
#include "PanelToggle.h"
#include "TrafficLight.h"
#include "ZoneCounter.h"
#include "engine/core/ComponentRegistry.h"

namespace samples {

Sample UiSample() {
    // Sample keeps bare pointers, so these must be string literals, which last as long as the
    // program; the folder is joined to its macro at compile time.
    return {"sample-ui", GRUBTIDE_SAMPLES_DIR "/ui", "UiControls",
            [](engine::ComponentRegistry& r) { r.Register<ClickCounter>("ClickCounter"); }};
}

Sample RoutinesSample() {
    return {"sample-routines", GRUBTIDE_SAMPLES_DIR "/routines", "Routines",
            [](engine::ComponentRegistry& r) { r.Register<TrafficLight>("TrafficLight"); }};
}

Sample TriggersSample() {
    return {"sample-triggers", GRUBTIDE_SAMPLES_DIR "/triggers", "Triggers",
            [](engine::ComponentRegistry& r) { r.Register<ZoneCounter>("ZoneCounter"); }};
}

Sample AnimationSample() {
    return {"sample-animation", GRUBTIDE_SAMPLES_DIR "/animation", "Animation",
            [](engine::ComponentRegistry& r) { r.Register<PanelToggle>("PanelToggle"); }};
}

Sample SandboxSample() {
    // The null leaves registerComponents empty, as this sample has no component of its own.
    return {"sample-sandbox", GRUBTIDE_SAMPLES_DIR "/sandbox", "Sandbox", nullptr};
}

}  // namespace samples
