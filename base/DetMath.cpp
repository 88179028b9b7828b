#include "base/DetMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace base {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kPio2 = 1.57079632679489655800e+00;
constexpr double kPio4 = 7.85398163397448278999e-01;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
constexpr double kTwoPi = 6.28318530717958623200e+00;
// pi/2 in three parts of 33 significant bits: with a quadrant count below 2^20 each product
// n * part is exact, so the remainder is found to about 1e-25 even when it is tiny.
constexpr double kPio2Part1 = 1.57079632673412561417e+00;
constexpr double kPio2Part2 = 6.07710050630396597660e-11;
constexpr double kPio2Part3 = 2.02226624871116645580e-21;
constexpr double kReduceLimit = 1.6e6;  // quadrant counts stay below 2^20
// ln 2 in two parts; the first has its low bits clear so k * kLn2Hi is exact for |k| < 2^11.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;

bool IsNaN(double x) {
    return x != x;
}

double Abs(double x) {
    return x < 0.0 ? -x : x;
}

// Nearest whole number of a value well inside the int64 range, by truncation: no rounding mode.
double NearestWhole(double t) {
    return static_cast<double>(static_cast<std::int64_t>(t + (t >= 0.0 ? 0.5 : -0.5)));
}

// x = n * pi/2 + (hi + lo) with |hi + lo| about pi/4 at most; returns n mod 4.
int Reduce(double x, double* hi, double* lo) {
    if (Abs(x) > kReduceLimit) {
        x = std::fmod(x, kTwoPi);  // exact remainder of x by the double nearest 2 pi
    }
    const double n = NearestWhole(x * kTwoOverPi);
    const double t = x - n * kPio2Part1;  // exact: both products and the difference fit
    const double w = n * kPio2Part2;
    const double r = t - w;
    const double e1 = (t - r) - w;  // what that subtraction lost (|t| >= |w|)
    const double w3 = n * kPio2Part3;
    const double h = r - w3;
    const double e2 = (r - h) - w3;
    *hi = h;
    *lo = e1 + e2;
    return static_cast<int>(static_cast<std::int64_t>(n) & 3);
}

// Taylor polynomials on |r| <= pi/4 + a little: the first dropped terms are below 1e-19.
double SinPoly(double r) {
    const double z = r * r;
    const double p =
        -1.0 / 6.0 +
        z * (1.0 / 120.0 +
             z * (-1.0 / 5040.0 +
                  z * (1.0 / 362880.0 +
                       z * (-1.0 / 39916800.0 +
                            z * (1.0 / 6227020800.0 +
                                 z * (-1.0 / 1307674368000.0 + z * (1.0 / 355687428096000.0)))))));
    return r + r * z * p;
}

double CosPoly(double r) {
    const double z = r * r;
    const double p =
        1.0 / 24.0 +
        z * (-1.0 / 720.0 +
             z * (1.0 / 40320.0 +
                  z * (-1.0 / 3628800.0 +
                       z * (1.0 / 479001600.0 +
                            z * (-1.0 / 87178291200.0 + z * (1.0 / 20922789888000.0 +
                                                             z * (-1.0 / 6402373705728000.0)))))));
    return 1.0 - 0.5 * z + z * z * p;
}

// atan on [0, 1]: two halvings (atan t = 2 atan(t / (1 + sqrt(1 + t^2)))) bring t below 0.1,
// where ten terms of the series reach double precision.
double AtanUnit(double t) {
    double u = t / (1.0 + std::sqrt(1.0 + t * t));
    u = u / (1.0 + std::sqrt(1.0 + u * u));
    const double z = u * u;
    const double p =
        1.0 / 3.0 -
        z * (1.0 / 5.0 -
             z * (1.0 / 7.0 -
                  z * (1.0 / 9.0 -
                       z * (1.0 / 11.0 -
                            z * (1.0 / 13.0 -
                                 z * (1.0 / 15.0 -
                                      z * (1.0 / 17.0 - z * (1.0 / 19.0 - z * (1.0 / 21.0)))))))));
    return 4.0 * (u - u * z * p);
}

// 2^k for -1022 <= k <= 1023, built from its bits.
double PowerOfTwo(int k) {
    const std::uint64_t bits = static_cast<std::uint64_t>(k + 1023) << 52U;
    double d = 0.0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

}  // namespace

void SinCos(double x, double* sine, double* cosine) {
    if (IsNaN(x) || Abs(x) == kInf) {
        *sine = kNaN;
        *cosine = kNaN;
        return;
    }
    double hi = 0.0;
    double lo = 0.0;
    const int quadrant = Reduce(x, &hi, &lo);
    // sin(hi + lo) = sin hi + lo cos hi, cos(hi + lo) = cos hi - lo sin hi; lo is below 1e-16
    // of hi, so first-order terms of the correction suffice.
    const double s = SinPoly(hi) + lo * (1.0 - 0.5 * hi * hi);
    const double c = CosPoly(hi) - lo * hi;
    switch (quadrant) {
        case 0:
            *sine = s;
            *cosine = c;
            break;
        case 1:
            *sine = c;
            *cosine = -s;
            break;
        case 2:
            *sine = -s;
            *cosine = -c;
            break;
        default:
            *sine = -c;
            *cosine = s;
            break;
    }
}

double Sin(double x) {
    double s = 0.0;
    double c = 0.0;
    SinCos(x, &s, &c);
    return s;
}

double Cos(double x) {
    double s = 0.0;
    double c = 0.0;
    SinCos(x, &s, &c);
    return c;
}

double Atan2(double y, double x) {
    if (IsNaN(x) || IsNaN(y)) {
        return kNaN;
    }
    const bool negativeY = std::signbit(y);
    const bool negativeX = std::signbit(x);
    const double ax = Abs(x);
    const double ay = Abs(y);
    double a = 0.0;
    if (ay == 0.0) {
        a = negativeX ? kPi : 0.0;
    } else if (ax == 0.0) {
        a = kPio2;
    } else if (ax == kInf && ay == kInf) {
        a = negativeX ? 3.0 * kPio4 : kPio4;
    } else if (ax == kInf) {
        a = negativeX ? kPi : 0.0;
    } else if (ay == kInf) {
        a = kPio2;
    } else {
        a = ay <= ax ? AtanUnit(ay / ax) : kPio2 - AtanUnit(ax / ay);
        if (negativeX) {
            a = kPi - a;
        }
    }
    return negativeY ? -a : a;
}

double Exp(double x) {
    if (IsNaN(x)) {
        return x;
    }
    if (x > 709.782712893383973096) {
        return kInf;
    }
    if (x < -745.133219101941108420) {
        return 0.0;
    }
    // x = k ln 2 + r with |r| <= ln2 / 2; thirteen Taylor terms reach double precision there.
    const double k = NearestWhole(x * kInvLn2);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;
    const double p =
        1.0 +
        r * (1.0 +
             r * (1.0 / 2.0 +
                  r * (1.0 / 6.0 +
                       r * (1.0 / 24.0 +
                            r * (1.0 / 120.0 +
                                 r * (1.0 / 720.0 +
                                      r * (1.0 / 5040.0 +
                                           r * (1.0 / 40320.0 +
                                                r * (1.0 / 362880.0 +
                                                     r * (1.0 / 3628800.0 +
                                                          r * (1.0 / 39916800.0 +
                                                               r * (1.0 / 479001600.0))))))))))));
    const int n = static_cast<int>(k);
    // Two steps below the normal range, so no power of two underflows on its own.
    if (n < -1021) {
        return p * PowerOfTwo(n + 1000) * PowerOfTwo(-1000);
    }
    if (n > 1023) {
        return p * PowerOfTwo(n - 1) * 2.0;
    }
    return p * PowerOfTwo(n);
}

void SinCosReference(float x, float* sine, float* cosine) {
    double s = 0.0;
    double c = 0.0;
    SinCos(static_cast<double>(x), &s, &c);
    *sine = static_cast<float>(s);
    *cosine = static_cast<float>(c);
}

namespace {

// ----- the float sine and cosine, the quick way -----
// Box2D asks for a rotation some 900 times in a step of 80 awake foods, so SinCosReference's
// two double-precision series (sixteen terms, about 140 instructions) took a sixth of a play
// frame. A float result needs far less: short polynomials give sin and cos to about 2^-35, and
// the double they give rounds to the same float as the reference's unless it lies close to a
// point halfway between two floats. Those few inputs (one in about five hundred) go the long
// way, so every result is the reference's, bit for bit; tools/detmath checks all 2^32 inputs.

// Coefficients of sin r = r + r z (s1 + s2 z + s3 z^2 + s4 z^3) and
// cos r = 1 + z (c1 + c2 z + c3 z^2 + c4 z^3 + c5 z^4), z = r^2, fitted on |r| <= pi/4 (with
// 200-bit arithmetic, then rounded to doubles): relative errors below 2^-35.6 and 2^-41.5.
constexpr double kS1 = -0x1.555555545e0a4p-3;
constexpr double kS2 = 0x1.11110def2cf0bp-7;
constexpr double kS3 = -0x1.a013a792247bcp-13;
constexpr double kS4 = 0x1.6dbe07b551a2cp-19;
constexpr double kC1 = -0x1.fffffffffe697p-2;
constexpr double kC2 = 0x1.555555514f754p-5;
constexpr double kC3 = -0x1.6c16bae5ecfcap-10;
constexpr double kC4 = 0x1.a01298d68dcc1p-16;
constexpr double kC5 = -0x1.2474e13c14bb8p-22;
// The float bits of 1.6e6 (kReduceLimit), for a test on the bits alone.
constexpr std::uint32_t kReduceLimitBits = 0x49C35000U;
// Adding it rounds a double to a whole number, which then sits in its low bits.
constexpr double kRoundWhole = 0x1.8p52;
// How far (in units of the double's last place) the quick double may be from the reference's:
// 2^-35.5 of the value (the polynomials, the reduction and both roundings), 2^17.5 units.
constexpr std::uint64_t kMargin = std::uint64_t{1} << 18;

// Whether a double lies within kMargin units of a point halfway between two floats: the 29
// bits a float drops are then near 1000...0.
bool NearHalfway(double d) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return (bits & 0x1FFFFFFFU) - (0x10000000U - kMargin) < 2 * kMargin;
}

// sin r and cos r for |r| <= pi/4 (and a little), as doubles; false when either may round to
// another float than the reference's.
bool QuickPolynomials(double r, double* s, double* c) {
    // Estrin's scheme: the terms in pairs, so the chain of dependent steps stays short.
    const double z = r * r;
    const double z2 = z * z;
    const double ps = (kS1 + kS2 * z) + z2 * (kS3 + kS4 * z);
    const double pc = (kC1 + kC2 * z) + z2 * ((kC3 + kC4 * z) + z2 * kC5);
    *s = r + r * z * ps;
    *c = 1.0 + z * pc;
    return !NearHalfway(*s) && !NearHalfway(*c);
}

// The quick way; false when it cannot vouch for the rounding (or for the argument: beyond
// kReduceLimit, and next to a multiple of pi/2 where the reduction cancels).
bool QuickSinCos(float x, float* sine, float* cosine) {
    const double d = x;
    const double ad = std::fabs(d);  // not Abs: a branch on the sign would be a coin toss
    double s = 0.0;
    double c = 0.0;
    if (ad <= 0.78) {
        // Most rotations of a game: no reduction, no quadrant.
        if (!QuickPolynomials(d, &s, &c)) {
            return false;
        }
        *sine = static_cast<float>(s);
        *cosine = static_cast<float>(c);
        return true;
    }
    if (!(ad <= kReduceLimit)) {
        return false;  // NaN and infinities too
    }
    // x = n pi/2 + r, as Reduce does it but without its correction term.
    const double t = d * kTwoOverPi + kRoundWhole;
    std::uint64_t quadrant = 0;
    std::memcpy(&quadrant, &t, sizeof quadrant);
    const double n = t - kRoundWhole;
    const double r = ((d - n * kPio2Part1) - n * kPio2Part2) - n * kPio2Part3;
    if (std::fabs(r) < 0x1p-40 || !QuickPolynomials(r, &s, &c)) {
        return false;
    }
    // The quadrant: swap the two and set their signs, as SinCos(double) does.
    const float fs = static_cast<float>(s);
    const float fc = static_cast<float>(c);
    std::uint32_t bfs = 0;
    std::uint32_t bfc = 0;
    std::memcpy(&bfs, &fs, sizeof bfs);
    std::memcpy(&bfc, &fc, sizeof bfc);
    // Without a branch: the quadrant comes with the input, and a wrong guess costs more than
    // these few instructions.
    const std::uint32_t swap = 0U - static_cast<std::uint32_t>(quadrant & 1U);
    std::uint32_t bs = (bfs & ~swap) | (bfc & swap);
    std::uint32_t bc = (bfc & ~swap) | (bfs & swap);
    bs ^= static_cast<std::uint32_t>(quadrant & 2U) << 30U;
    bc ^= static_cast<std::uint32_t>((quadrant + 1U) & 2U) << 30U;
    std::memcpy(sine, &bs, sizeof bs);
    std::memcpy(cosine, &bc, sizeof bc);
    return true;
}

// The last answers, by input: a step asks for the same angle again and again (each contact of
// a body, each of its solver passes that moved nothing): in an awake pile of 80 foods and in a
// bot's game, nine calls in ten find their answer here, and most of the rest ask for an angle
// never seen before. An entry holds the exact answer, so what comes back never depends on what
// came before. 1024 entries (12 KB), one table per thread, placed by the input's bits times
// 2^32 / golden ratio: a game's resting angles share their low bits too often for those alone
// (three calls in five found their answer then).
struct SinCosMemo {
    static constexpr int kBits = 10;
    struct Entry {
        std::uint32_t key = 0;  // the input's bits, inverted
        float sine = 0.0f;
        float cosine = 0.0f;
    };
    Entry entries[1U << kBits];
    static std::uint32_t Slot(std::uint32_t bits) { return (bits * 0x9E3779B1U) >> (32 - kBits); }
};
thread_local SinCosMemo memo;

// An answer not kept yet: worked out, and kept in e if given. Out of line, so that the kept
// answers' path needs no stack frame.
__attribute__((noinline)) void SinCosAnew(float x, float* sine, float* cosine,
                                          SinCosMemo::Entry* e) {
    if (!QuickSinCos(x, sine, cosine)) {
        SinCosReference(x, sine, cosine);
    }
    if (e != nullptr) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        *e = {~bits, *sine, *cosine};
    }
}

}  // namespace

void SinCos(float x, float* sine, float* cosine) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    // Far arguments, infinities and NaNs (the inverted key of one of them is an empty entry's
    // 0) go the long way and stay out of the table.
    if ((bits & 0x7FFFFFFFU) > kReduceLimitBits) {
        SinCosAnew(x, sine, cosine, nullptr);
        return;
    }
    SinCosMemo::Entry& e = memo.entries[SinCosMemo::Slot(bits)];
    if (e.key == ~bits) {
        *sine = e.sine;
        *cosine = e.cosine;
        return;
    }
    SinCosAnew(x, sine, cosine, &e);
}

void SwapKeptSinCos(std::vector<unsigned char>& other) {
    if (other.size() != sizeof memo) {
        other.assign(sizeof memo, 0);  // all keys 0: nothing kept
    }
    auto* mine = reinterpret_cast<unsigned char*>(&memo);
    std::swap_ranges(mine, mine + sizeof memo, other.begin());
}

float Sin(float x) {
    float s = 0.0f;
    float c = 0.0f;
    SinCos(x, &s, &c);
    return s;
}

float Cos(float x) {
    float s = 0.0f;
    float c = 0.0f;
    SinCos(x, &s, &c);
    return c;
}

float Atan2(float y, float x) {
    return static_cast<float>(Atan2(static_cast<double>(y), static_cast<double>(x)));
}

float Exp(float x) {
    return static_cast<float>(Exp(static_cast<double>(x)));
}

}  // namespace base
