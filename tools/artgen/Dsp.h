#pragma once

namespace artgen {

// Small filters for the sound synthesizer. Frequencies in hertz, sample rate in samples per
// second; one instance filters one stream, sample by sample.

// A one-pole low-pass: gentle, for taking the hiss off noise.
class LowPass {
public:
    LowPass(double cutoffHz, double sampleRate);
    void SetCutoff(double cutoffHz);
    [[nodiscard]] double Process(double x);

private:
    double sampleRate_ = 0.0;
    double coefficient_ = 0.0;
    double state_ = 0.0;
};

// A two-pole band-pass (constant 0 dB peak gain), for the colour of crunches and puffs.
class BandPass {
public:
    BandPass(double centreHz, double q, double sampleRate);
    // Retunes without clearing the filter's memory, so sweeps stay smooth.
    void Tune(double centreHz, double q);
    [[nodiscard]] double Process(double x);

private:
    double sampleRate_ = 0.0;
    double b0_ = 0.0;
    double b2_ = 0.0;
    double a1_ = 0.0;
    double a2_ = 0.0;
    double x1_ = 0.0;
    double x2_ = 0.0;
    double y1_ = 0.0;
    double y2_ = 0.0;
};

}  // namespace artgen
