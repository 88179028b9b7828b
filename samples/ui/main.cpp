// The ui sample (samples/README.md): its scene in a window, or headless with a script.
#include "Samples.h"

int main(int argc, char** argv) {
    return samples::RunSample(argc, argv, samples::UiSample());
}
