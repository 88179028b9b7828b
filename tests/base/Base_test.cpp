// The base library: the one UTF-8 decoder against a table of well-formed and broken sequences,
// FNV-1a against its published vectors, hex digits, temporary folders, secret files and the
// seeded generator's fixed stream.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "base/Check.h"
#include "base/Checksum.h"
#include "base/Hex.h"
#include "base/SecretFile.h"
#include "base/SeededRandom.h"
#include "base/TempDir.h"
#include "base/Text.h"
#include "base/Utf8.h"

namespace {

namespace fs = std::filesystem;

TEST(Utf8Test, OneDecoderAcceptsWellFormedTextAndRejectsEveryBrokenForm) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::size_t> codePoints;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"ascii", "Ann 42", 6},
        {"two bytes", "\xC3\xA9", 1},
        {"three bytes", "\xE2\x82\xAC", 1},
        {"four bytes", "\xF0\x9F\x8D\x94", 1},
        {"highest code point U+10FFFF", "\xF4\x8F\xBF\xBF", 1},
        {"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8D\x94z", 5},
        {"overlong slash, two bytes", "\xC0\xAF", std::nullopt},
        {"overlong NUL", "\xC0\x80", std::nullopt},
        {"overlong, lead C1", "\xC1\xBF", std::nullopt},
        {"overlong, three bytes", "\xE0\x80\xAF", std::nullopt},
        {"overlong, four bytes", "\xF0\x80\x80\xAF", std::nullopt},
        {"surrogate U+D800", "\xED\xA0\x80", std::nullopt},
        {"surrogate U+DFFF", "\xED\xBF\xBF", std::nullopt},
        {"past U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
        {"lead F5", "\xF5\x80\x80\x80", std::nullopt},
        {"lead FF", "\xFF", std::nullopt},
        {"stray continuation", "a\x80", std::nullopt},
        {"truncated two bytes", "\xC3", std::nullopt},
        {"truncated three bytes", "\xE2\x82", std::nullopt},
        {"truncated four bytes", "\xF0\x9F\x8D", std::nullopt},
        {"lead then ascii",
         "\xE2"
         "A"
         "\xAC",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(base::Utf8CodePoints(c.text), c.codePoints);
        if (!c.text.empty()) {
            const std::size_t first = base::Utf8SequenceLength(c.text, 0);
            EXPECT_LE(first, c.text.size());
            if (!c.codePoints) {
                // Broken text has a sequence of length 0 somewhere.
                bool found = false;
                for (std::size_t i = 0; i < c.text.size() && !found;) {
                    const std::size_t n = base::Utf8SequenceLength(c.text, i);
                    found = n == 0;
                    i += n == 0 ? 1 : n;
                }
                EXPECT_TRUE(found);
            }
        }
    }
}

TEST(Utf8Test, ControlCharactersAreFoundInBothRanges) {
    EXPECT_FALSE(base::HasControlCharacter("Ann \xC3\xA9"));
    EXPECT_TRUE(base::HasControlCharacter(std::string("a\0b", 3)));
    EXPECT_TRUE(base::HasControlCharacter("tab\there"));
    EXPECT_TRUE(base::HasControlCharacter("del\x7F"));
    EXPECT_TRUE(base::HasControlCharacter("c1 \xC2\x85"));
    EXPECT_FALSE(base::HasControlCharacter("\xC2\xA0"));  // no-break space is text
}

TEST(ChecksumTest, Fnv1a64MatchesThePublishedVectors) {
    EXPECT_EQ(base::Fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(base::Fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(base::Fnv1a64("foobar"), 0x85944171f73967e8ull);
}

TEST(HexTest, DigitsReadAndWriteInBothCases) {
    const std::string digits = "0123456789abcdefABCDEF";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        EXPECT_EQ(base::HexValue(digits[i]), static_cast<int>(i < 16 ? i : i - 6));
    }
    EXPECT_EQ(base::HexValue('g'), -1);
    EXPECT_EQ(base::HexValue('/'), -1);
    EXPECT_EQ(base::LowerHexValue('f'), 15);
    EXPECT_EQ(base::LowerHexValue('F'), -1);
    std::string out;
    base::AppendHexByte(out, 0xAB);
    base::AppendHexByte(out, 0x0F, base::HexCase::Upper);
    EXPECT_EQ(out, "ab0F");
    EXPECT_EQ(base::Hex64(0x0123456789abcdefull), "0123456789abcdef");
    EXPECT_EQ(base::Hex64(0), "0000000000000000");
}

TEST(TextTest, DecimalsReadAsFromCharsReadsThemAndWriteShortest) {
    struct Good {
        const char* text;
        double value;
    };
    const Good good[] = {{"0", 0.0},   {"540", 540.0},  {"-12.5", -12.5},
                         {"0.1", 0.1}, {"1e3", 1000.0}, {"2.5E-2", 0.025},
                         {".5", 0.5},  {"7.", 7.0},     {"1919.999", 1919.999}};
    for (const Good& g : good) {
        double v = -1.0;
        EXPECT_TRUE(base::ParseDouble(g.text, &v)) << g.text;
        EXPECT_EQ(v, g.value) << g.text;
    }
    for (const char* bad : {"", " 1", "1 ", "+1", "1e", "e5", "0x10", "1,5", "--1", "1e+", "."}) {
        double v = 42.0;
        EXPECT_FALSE(base::ParseDouble(bad, &v)) << bad;
        EXPECT_EQ(v, 42.0) << bad;
    }
    for (const double v : {0.0, 1.0, 0.1, -2.5, 1e20, 123456789.0, 1.0 / 3.0, 5e-324}) {
        double back = 0.0;
        const std::string text = base::ShortestText(v);
        EXPECT_TRUE(base::ParseDouble(text, &back)) << text;
        EXPECT_EQ(back, v) << text;
    }
    EXPECT_EQ(base::ShortestText(0.1), "0.1");
    EXPECT_EQ(base::ShortestText(-2.5), "-2.5");
    const std::pair<double, const char*> scientific[] = {
        {600.0, "6e+02"},
        {0.5, "5e-01"},
        {1e-5, "1e-05"},
        {-1.5e20, "-1.5e+20"},
        {0.0, "0e+00"},
        {1.0 / 3.0, "3.333333333333333e-01"},
        {-2.2250738585072014e-308, "-2.2250738585072014e-308"}};  // the longest there is
    for (const auto& [value, text] : scientific) {
        EXPECT_EQ(base::ShortestScientific(value), text) << value;
    }
    EXPECT_EQ(base::TrimBlanks(" \t a b \t"), "a b");
    EXPECT_EQ(base::AsciiLower("GZip-Ä"), "gzip-Ä");
    for (const auto& [count, text] :
         std::initializer_list<std::pair<std::int64_t, const char*>>{{0, "0"},
                                                                     {999, "999"},
                                                                     {1000, "1,000"},
                                                                     {776526, "776,526"},
                                                                     {-1204, "-1,204"},
                                                                     {-100, "-100"}}) {
        EXPECT_EQ(base::WithThousands(count), text) << count;
    }
}

TEST(TempDirTest, LiveFoldersNeverCollideAndGoWithTheirOwner) {
    std::set<fs::path> paths;
    fs::path kept;
    {
        base::TempDir a("collide");
        base::TempDir b("collide");
        EXPECT_NE(a.Path(), b.Path());
        EXPECT_TRUE(fs::is_directory(a.Path()));
        EXPECT_TRUE(fs::is_empty(b.Path()));
        std::ofstream(a.Path() / "file") << "x";
        fs::create_directories(a.Path() / "sub" / "deeper");
        kept = a.Path();
    }
    EXPECT_FALSE(fs::exists(kept)) << "removed with everything in it";
}

TEST(SecretFileTest, MadeOnceOwnerOnlyAndReadBackTheSame) {
    base::TempDir dir("secret");
    const fs::path file = dir.Path() / "device.secret";
    const std::string first = base::LoadOrCreateSecretFile(file);
    EXPECT_EQ(first.size(), 43u) << "base64url of 32 bytes";
    EXPECT_EQ(
        first.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos);
    EXPECT_EQ(base::LoadOrCreateSecretFile(file), first);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
    EXPECT_NE(base::LoadOrCreateSecretFile(dir.Path() / "other.secret"), first);

    std::ofstream(dir.Path() / "short.secret") << "too short\n";
    EXPECT_THROW((void)base::LoadOrCreateSecretFile(dir.Path() / "short.secret"),
                 std::runtime_error);
}

TEST(SeededRandomTest, ASeedGivesOneFixedStreamOnEveryBuild) {
    base::SeededRandom a(7);
    base::SeededRandom b(7);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(a.Next(), b.Next());
    }
    // Pinned: xoshiro256** seeded by SplitMix64. A change here changes every replay.
    base::SeededRandom pinned(1);
    EXPECT_EQ(pinned.Next(), 0xb3f2af6d0fc710c5ull);
    std::uint64_t state = 0;
    EXPECT_EQ(base::SplitMix64(state), 0xe220a8397b1dcdafull);
    for (int i = 0; i < 1000; ++i) {
        const int r = a.Range(3, 9);
        EXPECT_GE(r, 3);
        EXPECT_LT(r, 9);
        const double u = a.Unit();
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
    EXPECT_EQ(a.Range(5, 5), 5) << "an empty range gives its start";
}

}  // namespace

namespace {

TEST(CheckDeathTest, AFailedCheckNamesItsPlaceConditionAndMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int layer = 40;
    EXPECT_DEATH(BASE_CHECK(layer < 32, "a layer is 0..31"),
                 "Base_test\\.cpp:[0-9]+: check failed: layer < 32: a layer is 0\\.\\.31");
    BASE_CHECK(layer > 32, "holds: nothing happens");
}

}  // namespace
