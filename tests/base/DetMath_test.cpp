// The exact elementary functions: accurate against long double references, C's special values,
// and the same bits as when they were written (the browser build's cross-build test checks the
// same runs agree there).
#include "base/DetMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "base/Checksum.h"

namespace {

// Distance in representable floats.
std::int64_t UlpDistance(float a, float b) {
    std::int32_t ia = 0;
    std::int32_t ib = 0;
    std::memcpy(&ia, &a, sizeof a);
    std::memcpy(&ib, &b, sizeof b);
    const std::int64_t la = ia < 0 ? std::int64_t{INT32_MIN} - ia : ia;
    const std::int64_t lb = ib < 0 ? std::int64_t{INT32_MIN} - ib : ib;
    return la > lb ? la - lb : lb - la;
}

// Every 997th float pattern from 2^-31 up to the argument limit, both signs.
template <class F>
void ForSampledFloats(float limit, F check) {
    for (std::uint32_t bits = 0x30000000U; bits < 0x7f800000U; bits += 997U) {
        float x = 0.0f;
        std::memcpy(&x, &bits, sizeof x);
        if (x > limit) {
            break;
        }
        check(x);
        check(-x);
    }
}

TEST(DetMathTest, FloatResultsAreTheCorrectlyRoundedOnes) {
    // The references are long double (64-bit mantissa) results rounded to float; a double
    // rounding there is the only way they can be off, so allow one unit at most and count.
    int inexact = 0;
    int samples = 0;
    ForSampledFloats(1.6e6f, [&](float x) {
        ++samples;
        const float s = base::Sin(x);
        const float c = base::Cos(x);
        const float a = base::Atan2(x, 1.25f);
        const float e = base::Exp(std::fabs(x) < 80.0f ? x : x * 1e-5f);
        const float ein = std::fabs(x) < 80.0f ? x : x * 1e-5f;
        const std::int64_t d[] = {
            UlpDistance(s, static_cast<float>(sinl(x))),
            UlpDistance(c, static_cast<float>(cosl(x))),
            UlpDistance(a, static_cast<float>(atan2l(x, 1.25L))),
            UlpDistance(e, static_cast<float>(expl(ein))),
        };
        for (const std::int64_t distance : d) {
            ASSERT_LE(distance, 1) << "x = " << x;
            inexact += distance != 0 ? 1 : 0;
        }
        float ss = 0.0f;
        float cc = 0.0f;
        base::SinCos(x, &ss, &cc);
        ASSERT_EQ(ss, s);
        ASSERT_EQ(cc, c);
    });
    EXPECT_GT(samples, 400000);
    EXPECT_LE(inexact, samples / 10000);
}

TEST(DetMathTest, FloatSineAndCosineGiveTheReferencesBits) {
    // Every 4093rd bit pattern (about a million, NaNs, infinities and both zeros among them),
    // each asked twice so the second answer comes from the kept ones; tools/detmath checks all
    // 2^32. A pattern's bits, not its value, must match: replays compare bits.
    const auto bitsOf = [](float f) {
        std::uint32_t b = 0;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    // And the edges: both zeros, the smallest subnormals, next to multiples of pi/2, around
    // the far limit (1.6e6), infinities and NaNs.
    std::vector<std::uint32_t> inputs = {0x00000000, 0x80000000, 0x00000001, 0x80000001, 0x00800000,
                                         0x3fc90fdb, 0xbfc90fdb, 0x40490fdb, 0x40c90fdb, 0x49c35000,
                                         0x49c35001, 0xc9c35001, 0x7f800000, 0xff800000, 0x7fc00000,
                                         0xffffffff, 0x7f7fffff};
    for (std::uint64_t i = 0; i < (std::uint64_t{1} << 32); i += 4093) {
        inputs.push_back(static_cast<std::uint32_t>(i));
    }
    int checked = 0;
    for (const std::uint32_t bits : inputs) {
        float x = 0.0f;
        std::memcpy(&x, &bits, sizeof x);
        float rs = 0.0f;
        float rc = 0.0f;
        base::SinCosReference(x, &rs, &rc);
        for (int twice = 0; twice < 2; ++twice) {
            float s = 0.0f;
            float c = 0.0f;
            base::SinCos(x, &s, &c);
            ASSERT_EQ(bitsOf(s), bitsOf(rs)) << std::hex << "sin of bits " << bits;
            ASSERT_EQ(bitsOf(c), bitsOf(rc)) << std::hex << "cos of bits " << bits;
        }
        ASSERT_EQ(bitsOf(base::Sin(x)), bitsOf(rs)) << std::hex << bits;
        ASSERT_EQ(bitsOf(base::Cos(x)), bitsOf(rc)) << std::hex << bits;
        ++checked;
    }
    EXPECT_GT(checked, 1000000);
}

TEST(DetMathTest, DoubleResultsAreWithinTwoUnits) {
    double worst = 0.0;
    for (int i = 0; i < 200000; ++i) {
        const double x = -1.5e6 + i * 15.0000371;
        const long double reference = sinl(static_cast<long double>(x));
        const double ulp = std::nextafter(std::fabs(static_cast<double>(reference)), 1e300) -
                           std::fabs(static_cast<double>(reference));
        const double error = std::fabs(static_cast<double>(base::Sin(x) - reference)) / ulp;
        worst = std::max(worst, error);
    }
    EXPECT_LT(worst, 2.0);
    EXPECT_NEAR(base::Atan2(1.0, 1.0), 0.78539816339744830962, 2e-16);
    EXPECT_NEAR(base::Exp(1.0), 2.71828182845904523536, 5e-16);
    EXPECT_NEAR(base::Cos(3.14159265358979323846), -1.0, 1e-16);
}

TEST(DetMathTest, SpecialValuesAreCs) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double pi = 3.14159265358979311600;
    struct Case {
        double y;
        double x;
        double atan2;
    };
    const Case cases[] = {
        {0.0, 1.0, 0.0},       {-0.0, 1.0, -0.0},  {0.0, -1.0, pi},         {-0.0, -1.0, -pi},
        {0.0, 0.0, 0.0},       {0.0, -0.0, pi},    {-0.0, -0.0, -pi},       {1.0, 0.0, pi / 2},
        {-1.0, -0.0, -pi / 2}, {inf, inf, pi / 4}, {inf, -inf, 3 * pi / 4}, {-inf, 1.0, -pi / 2},
        {1.0, inf, 0.0},       {-1.0, -inf, -pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "atan2(" << c.y << ", " << c.x << ")");
        const double a = base::Atan2(c.y, c.x);
        EXPECT_EQ(a, c.atan2);
        EXPECT_EQ(std::signbit(a), std::signbit(c.atan2));
    }
    EXPECT_TRUE(std::isnan(base::Atan2(nan, 1.0)));
    EXPECT_TRUE(std::isnan(base::Sin(inf)));
    EXPECT_TRUE(std::isnan(base::Cos(-inf)));
    EXPECT_TRUE(std::isnan(base::Sin(nan)));
    EXPECT_EQ(base::Sin(0.0), 0.0);
    EXPECT_EQ(base::Cos(0.0), 1.0);
    EXPECT_EQ(base::Exp(0.0), 1.0);
    EXPECT_EQ(base::Exp(-inf), 0.0);
    EXPECT_EQ(base::Exp(inf), inf);
    EXPECT_EQ(base::Exp(710.0), inf);
    EXPECT_EQ(base::Exp(-746.0), 0.0);
    EXPECT_GT(base::Exp(-740.0), 0.0);  // a subnormal, not a flush to zero
    EXPECT_TRUE(std::isnan(base::Exp(nan)));
    EXPECT_TRUE(std::isnan(base::Sin(std::numeric_limits<float>::quiet_NaN())));
}

TEST(DetMathTest, BitsAreTheOnesRecorded) {
    // FNV-1a 64 of every result over a fixed spread of inputs, both precisions, the far
    // (fmod) range of sin and cos included. A change here changes every replay: only on purpose.
    std::string bytes;
    const auto add = [&](auto v) {
        char raw[sizeof v];
        std::memcpy(raw, &v, sizeof v);
        bytes.append(raw, sizeof v);
    };
    for (int i = 0; i < 20000; ++i) {
        const double x = -2.5e6 + i * 250.001337;
        double s = 0.0;
        double c = 0.0;
        base::SinCos(x, &s, &c);
        add(s);
        add(c);
        add(base::Atan2(x, 7.0 - i * 0.001));
        add(base::Exp(x * 1e-4));
        const auto f = static_cast<float>(x * 1e-3);
        add(base::Sin(f));
        add(base::Cos(f));
        add(base::Atan2(f, 0.5f));
        add(base::Exp(f * 0.01f));
    }
    EXPECT_EQ(base::Fnv1a64(bytes), 0x9289b6e6f9885d08ULL) << std::hex << base::Fnv1a64(bytes);
}

}  // namespace
