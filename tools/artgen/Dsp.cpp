/*
 * Runs two recursive filters one sample at a time, each carrying its memory between calls.
 */
#include "Dsp.h"

#include <cmath>
#include <numbers>

namespace artgen {

LowPass::LowPass(double cutoffHz, double sampleRate) : sampleRate_(sampleRate) {
    SetCutoff(cutoffHz);
}

void LowPass::SetCutoff(double cutoffHz) {
    // At 1000 Hz and 44100 samples per second this is about 0.133, so each step covers 13% of the
    // distance to the input.
    coefficient_ = 1.0 - std::exp(-2.0 * std::numbers::pi * cutoffHz / sampleRate_);
}

double LowPass::Process(double x) {
    state_ += coefficient_ * (x - state_);
    return state_;
}

BandPass::BandPass(double centreHz, double q, double sampleRate) : sampleRate_(sampleRate) {
    Tune(centreHz, q);
}

// Dividing by a0 here saves a division per sample. The x1_ coefficient is zero, hence no b1_. q
// must not be zero; a larger q narrows the band.
void BandPass::Tune(double centreHz, double q) {
    const double w = 2.0 * std::numbers::pi * centreHz / sampleRate_;
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    b0_ = alpha / a0;
    b2_ = -alpha / a0;
    a1_ = -2.0 * std::cos(w) / a0;
    a2_ = (1.0 - alpha) / a0;
}

double BandPass::Process(double x) {
    const double y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
}

}  // namespace artgen
