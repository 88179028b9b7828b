// The fuzz targets' entry points under a seeded mutation loop, so every build (g++ included)
// drives them with the corpus and a bounded number of deterministic mutations of it. The long,
// coverage-guided runs use libFuzzer (GRUBTIDE_FUZZ=ON, see README.md).
// GRUBTIDE_FUZZ_ITERATIONS sets the mutations per target (a long local run: 100000).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzTargets.h"
#include "Mutator.h"

namespace grubtide::fuzz {
namespace {

namespace fs = std::filesystem;

using Entry = std::string (*)(const std::uint8_t*, std::size_t);

// Reads every regular file of the target's corpus directory into one seed string. A missing
// directory throws from directory_iterator, while an empty one gives an empty vector, which
// RunLoop reports.
std::vector<std::string> ReadCorpus(const std::string& target) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(GRUBTIDE_FUZZ_CORPUS_DIR) / target)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    // Mutator picks seeds by index, so another order would turn the same random draws into other
    // inputs.
    std::sort(files.begin(), files.end());  // directory order differs between machines
    std::vector<std::string> seeds;
    for (const fs::path& file : files) {
        // Binary mode keeps "\r\n" and other raw bytes as they are on every platform.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        // An empty file sets failbit on `text`, but str() still gives "", so it counts as an empty
        // seed.
        text << in.rdbuf();
        seeds.push_back(text.str());
    }
    return seeds;
}

// Printable form of an input for the failure message, cut to a readable length.
std::string Escaped(const std::string& input) {
    std::string out;
    // The cut counts input bytes, so 400 unprintable ones still print as 1600 characters. Unsigned
    // matters: as a negative char, a byte from 0x80 up would be widened with its sign and print
    // more than two hex digits.
    for (const unsigned char c : input.substr(0, 400)) {
        if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The variable replaces the fallback of each target alike, the verifier's 40 as well as the script
// parser's 5000. Text that does not start with a number parses as 0, which leaves only the seeds
// to run.
std::size_t Iterations(std::size_t fallback) {
    const char* env = std::getenv("GRUBTIDE_FUZZ_ITERATIONS");
    return env != nullptr ? static_cast<std::size_t>(std::strtoull(env, nullptr, 10)) : fallback;
}

// Every seed as it is, then `iterations` mutants; stops at the first broken promise.
void RunLoop(const std::string& target, Entry entry, std::vector<std::string> tokens,
             std::size_t iterations) {
    const std::vector<std::string> seeds = ReadCorpus(target);
    // The fatal assertion returns from RunLoop, and Mutator needs at least one seed to pick from.
    ASSERT_FALSE(seeds.empty()) << "no corpus for " << target;
    // Edge values shared by all targets: malformed UTF-8 (a bad continuation byte, a surrogate, a
    // value past U+10FFFF, an overlong form), then numbers just outside the 32-bit and 64-bit
    // ranges or beyond a double's exponent. The NUL needs the count constructor, since a string
    // built from the literal "\0" would be empty.
    tokens.insert(tokens.end(), {"\xff",
                                 "\xc3\x28",
                                 "\xed\xa0\x80",
                                 "\xf4\x90\x80\x80",
                                 "\xc0\xaf",
                                 std::string(1, '\0'),
                                 "\r\n",
                                 "\t",
                                 "1e999",
                                 "-1e999",
                                 "9223372036854775808",
                                 "-9223372036854775809",
                                 "18446744073709551616",
                                 "2147483648",
                                 "-2147483649",
                                 "1e-400",
                                 "NaN",
                                 "-0",
                                 "0x10",
                                 "99999999999999999999999999999999"});
    // A target returns "" when its promises hold, else a sentence saying which one broke.
    // EXPECT_EQ does not return, so the lambda can hand back a bool for the loops below to stop
    // on; ASSERT_EQ would need a void function.
    const auto check = [&](const std::string& input, const std::string& what) {
        const std::string broken =
            entry(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        EXPECT_EQ(broken, "") << target << " " << what << " input: \"" << Escaped(input) << "\"";
        return broken.empty();
    };
    // Seeds run unmutated first, so a broken promise on plain corpus data is reported by its index
    // in sorted file order and not as some mutant of it.
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        if (!check(seeds[i], "seed " + std::to_string(i))) {
            return;
        }
    }
    // The fixed seed makes mutant i the same input in each run, and a higher iteration count only
    // adds mutants after the known ones. Adding a corpus file or a token changes what the draws
    // select, so a mutant number from an earlier failure then names another input.
    Mutator mutator(seeds, std::move(tokens), 0x6772756274696465ULL);
    for (std::size_t i = 0; i < iterations; ++i) {
        if (!check(mutator.Next(), "mutant " + std::to_string(i))) {
            return;
        }
    }
}

// The runs of 300 brackets reach deep nesting in one insertion, which single "[" or "{" tokens
// would rarely build up.
TEST(MutationLoop, ContentLoaderRefusesBadFilesWithAMessage) {
    RunLoop("content", FuzzContent,
            {"{",
             "}",
             "[",
             "]",
             ",",
             ":",
             "\"",
             "null",
             "true",
             "\"format\": 1",
             "\"objects\": [",
             "\"components\": [",
             "\"children\": [",
             "\"type\": \"Rigidbody2D\"",
             "\"type\": \"CircleCollider2D\"",
             "\"template\": \"Fuzz\"",
             "\"layer\": \"Food\"",
             "\"position\": [",
             "\"scale\": ",
             "\"name\": \"A\"",
             "\n%%\n",
             std::string(300, '['),
             std::string(300, '{') + "\"a\":"},
            Iterations(400));
}

// FuzzScript wants a refusal to start with "line ", and accepted events to lie in frame range, in
// order and equal on a second parse. The spaces around the command words keep them separate when
// spliced between other text.
TEST(MutationLoop, ScriptParserRefusesBadLinesWithTheLineNumber) {
    RunLoop("script", FuzzScript,
            {" down ", " move ", " up", " click ", " text ", " = ", "#", "\n", "0", "-1",
             "1000000000", "1000000001", "1.5", "inf", "nan", "1e40"},
            Iterations(5000));
}

// An accepted record must equal itself after ToJson and a second Parse. The "\\n" token is a
// backslash and an n, the JSON escape within the events string and not a line break. 2026 is no
// leap year, so "2026-02-29" has the form of a date but names no real day.
TEST(MutationLoop, RunRecordParserReadsBackWhatItReadsOrSaysWhy) {
    RunLoop("runrecord", FuzzRunRecord,
            {"\"frames\":",
             "\"events\":\"",
             "\\n",
             " d ",
             " m ",
             " u",
             " c 0 ",
             " C 1 ",
             " k 3",
             " a 0 ",
             " w 1",
             " h ",
             " p",
             " x",
             "*",
             "f",
             "x7ff0000000000000",
             "\"daily\":",
             "\"2026-02-29\"",
             "\"clock\":{",
             "\"random\":\"",
             "0000000000000000"},
            Iterations(3000));
}

// Few iterations, because a record that parses is replayed, for up to the 300 frames that
// FuzzVerifier allows. The "frames" token sits exactly on that limit.
TEST(MutationLoop, VerifierGivesEveryRecordAVerdictWithItsReason) {
    RunLoop("verifier", FuzzVerifier,
            {" d ", " m ", " u", " c 0 Pause", " C 0 PauseBtn", " k 3", " g 1", " a 0 0.5", " w 1",
             " w 0", " R", " h 5", " p", " b", "\"frames\":300", "\"timeScale\":0"},
            Iterations(40));
}

// Tokens can combine into requests whose framing disagrees, such as a Content-Length beside
// chunked encoding, a chunk size that fills 64 bits, or a header continued on the next line.
// $TOKEN and $UID stand for values of the run; a mutation inside such a name leaves it as plain
// text.
TEST(MutationLoop, HttpServerAnswersEveryByteStreamWithWellFormedHttpOrACloses) {
    RunLoop("http", FuzzHttp,
            {"GET ",
             "PUT ",
             "HEAD ",
             "POST ",
             " HTTP/1.1\r\n",
             " HTTP/1.0\r\n",
             "\r\n\r\n",
             "\n\n",
             "Host: x\r\n",
             "Connection: close\r\n",
             "Connection: keep-alive\r\n",
             "Authorization: Bearer $TOKEN\r\n",
             "Content-Length: ",
             "Content-Length: 0\r\n",
             "Transfer-Encoding: chunked\r\n",
             "Expect: 100-continue\r\n",
             "Content-Encoding: gzip\r\n",
             "X-Forwarded-For: 10.0.0.1\r\n",
             "/v1/db/users/$UID",
             "/healthz",
             "0\r\n\r\n",
             "ffffffffffffffff\r\n",
             ";ext=1",
             " : ",
             "\r\n ",
             std::string(70, 'X') + ": y\r\n"},
            Iterations(2000));
}

// Header tokens end in a bare "\n" here, unlike the "\r\n" of the http target. The last two tokens
// are JSON escapes, a lone surrogate and a NUL, so the bad character appears only once the JSON
// string is decoded; RunLoop adds the raw bytes of both.
TEST(MutationLoop, BackendAnswersEveryRequestWithJson) {
    RunLoop("backend", FuzzBackend,
            {"GET ",
             "PUT ",
             "PATCH ",
             "POST ",
             "DELETE ",
             "/v1/db/users/$UID",
             "/v1/db/users/",
             "/v1/accounts",
             "/v1/devices/session",
             "/v1/games/",
             "/%2e%2e",
             "/..",
             "//",
             "%",
             "%zz",
             "%00",
             "?limit=",
             "Authorization: Bearer $ACCOUNT_TOKEN\n",
             "Authorization: Bearer $DEVICE_TOKEN\n",
             "Authorization: Bearer $PLAYER_TOKEN\n",
             "Content-Type: text/plain\n",
             "Content-Encoding: gzip\n",
             "{\"value\":",
             "{\"op\":\"max\",\"value\":",
             "{\"children\":{",
             std::string(200, '['),
             "\"\\ud800\"",
             "\"\\u0000\""},
            Iterations(600));
}

}  // namespace
}  // namespace grubtide::fuzz
