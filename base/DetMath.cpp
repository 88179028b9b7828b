#include "base/DetMath.h"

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

void SinCos(float x, float* sine, float* cosine) {
    double s = 0.0;
    double c = 0.0;
    SinCos(static_cast<double>(x), &s, &c);
    *sine = static_cast<float>(s);
    *cosine = static_cast<float>(c);
}

float Sin(float x) {
    return static_cast<float>(Sin(static_cast<double>(x)));
}

float Cos(float x) {
    return static_cast<float>(Cos(static_cast<double>(x)));
}

float Atan2(float y, float x) {
    return static_cast<float>(Atan2(static_cast<double>(y), static_cast<double>(x)));
}

float Exp(float x) {
    return static_cast<float>(Exp(static_cast<double>(x)));
}

}  // namespace base
