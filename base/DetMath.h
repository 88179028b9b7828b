// Elementary functions that give the same bits on every IEEE-754 machine and compiler: the
// desktop build (glibc) and the browser build (musl) disagree on about one sinf or cosf result in
// eighty, and one differing bit in Box2D's rotation of a body is enough for two replays of a run
// to part. These use nothing but +, -, *, /, sqrt and comparisons on doubles, in a fixed order,
// so they are exact functions of their input wherever the build keeps floating point exact
// (-ffp-contract=off, no fast-math).
//
// Accuracy: the double versions are within about 2 units in the last place for |x| < 1e6
// (sin, cos), everywhere for atan2 and exp; beyond |x| = 1.6e6 sin and cos reduce by a double
// approximation of 2 pi and are only as accurate as that. The float versions compute in double
// and round once, so they are correctly rounded in all but a handful of cases. The float sine
// and cosine take a quicker way to the very same bits (see DetMath.cpp) and keep their last
// answers per thread.
// Special values follow C's: NaN in, NaN out; sin/cos of an infinity is NaN; atan2 of zeros and
// infinities gives the signed results C gives.
#pragma once

#include <vector>

namespace base {

void SinCos(double x, double* sine, double* cosine);
[[nodiscard]] double Sin(double x);
[[nodiscard]] double Cos(double x);
[[nodiscard]] double Atan2(double y, double x);
[[nodiscard]] double Exp(double x);

void SinCos(float x, float* sine, float* cosine);
// The same results as SinCos(float), computed the long way (SinCos(double), rounded): what the
// quick way is checked against.
void SinCosReference(float x, float* sine, float* cosine);
// The answers SinCos(float) keeps on this thread, swapped with `other` (empty the first time:
// it then gets a table of its own): for benchmarks that step two copies of one world in turn,
// so that each copy keeps its own answers instead of finding every angle the other just asked
// for.
void SwapKeptSinCos(std::vector<unsigned char>& other);
[[nodiscard]] float Sin(float x);
[[nodiscard]] float Cos(float x);
[[nodiscard]] float Atan2(float y, float x);
[[nodiscard]] float Exp(float x);

}  // namespace base
