// The settings store: file format, damage detection, injected write faults and a writer killed
// at random moments. Each case checks what a reload finds on disk.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "EngineFixture.h"
#include "KilledWriter.h"
#include "base/Checksum.h"
#include "base/FileOps.h"
#include "engine/settings/Settings.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using engine::Settings;
using Values = std::map<std::string, int, std::less<>>;

namespace {

// The application name the store is opened for: the file's first line names it.
constexpr const char* kApp = "sandbox";

std::string Hex(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// A file body (magic, entries) sealed with its checksum line, for hand-made test files.
std::string Sealed(const std::string& body) {
    return body + "fnv1a64 " + Hex(base::Fnv1a64(body)) + "\n";
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

int ErrorCount(const LogCapture& log) {
    int n = 0;
    for (const auto& line : log.Lines()) {
        n += line.level == LogLevel::Error ? 1 : 0;
    }
    return n;
}

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() : dir(enginetest::TempDir("settings")) { engine::Log::SetStderr(false); }
    ~SettingsTest() override { fs::remove_all(dir); }
    [[nodiscard]] fs::path File(const char* name = Settings::kFileName) const {
        return fs::path(dir) / name;
    }
    [[nodiscard]] Values Reload() const { return Settings(dir, kApp).Values(); }
    std::string dir;
};

TEST_F(SettingsTest, ValuesAndAwkwardKeysSurviveAReload) {
    const Values values = {
        {"High Score Test", 120},
        {"High Score Test1", INT_MAX},
        {"High Score Test2", INT_MIN},
        {"a=b", -1},
        {"back\\slash", 0},
        {"line\nbreak\r", 7},
        {"tab\tand\x01"
         "ctl",
         8},
        {"\\x41 not an escape", 9},
        {"Grüße 食べ物", 10},
        {"=", 11},
        {"\\", 12},
    };
    {
        Settings s(dir, kApp);
        for (const auto& [k, v] : values) {
            ASSERT_TRUE(s.SetInt(k, v)) << k;
        }
    }
    EXPECT_EQ(Reload(), values);
    // Every entry is one line: newlines in keys never split an entry.
    const std::string text = ReadFile(File());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(values.size()) + 2);
    EXPECT_FALSE(fs::exists(File(Settings::kTempName)));
}

TEST_F(SettingsTest, FileIsMagicSortedEntriesAndChecksumOfWhatPrecedes) {
    {
        Settings s(dir, kApp);
        ASSERT_TRUE(s.SetInt("High Score Test1", 5));
        ASSERT_TRUE(s.SetInt("High Score Test", 120));
        ASSERT_TRUE(s.SetInt("k=\\", -3));
    }
    EXPECT_EQ(ReadFile(File()), Sealed("sandbox-settings 1\n"
                                       "High Score Test=120\n"
                                       "High Score Test1=5\n"
                                       "k\\=\\\\=-3\n"));
}

// A store of another kind (the player's preferences) keeps a file of its own, and neither ever
// reads the other's: a preferences file in the settings' place is damage, not data.
TEST_F(SettingsTest, AStoreOfAnotherKindKeepsItsOwnFile) {
    {
        Settings prefs(dir, kApp, nullptr, "preferences");
        ASSERT_TRUE(prefs.SetInt("Music Volume", 40));
        Settings settings(dir, kApp);
        ASSERT_TRUE(settings.SetInt("High Score Test", 7));
    }
    EXPECT_EQ(ReadFile(File("preferences")), Sealed("sandbox-preferences 1\nMusic Volume=40\n"));
    EXPECT_EQ(Reload(), (Values{{"High Score Test", 7}}));
    EXPECT_EQ(Settings(dir, kApp, nullptr, "preferences").Values(), (Values{{"Music Volume", 40}}));
    fs::rename(File("preferences"), File());
    LogCapture log;
    EXPECT_TRUE(Reload().empty());
    EXPECT_TRUE(fs::exists(File(Settings::kDamagedName)));
}

TEST_F(SettingsTest, DeleteAndRejectedKeys) {
    Settings s(dir, kApp);
    ASSERT_TRUE(s.SetInt("High Score Test", 1));
    ASSERT_TRUE(s.SetInt("High Score Test1", 2));
    EXPECT_TRUE(s.DeleteKey("High Score Test"));
    EXPECT_FALSE(s.DeleteKey("High Score Test"));  // no longer there
    EXPECT_EQ(Reload(), (Values{{"High Score Test1", 2}}));

    LogCapture log;
    EXPECT_FALSE(s.SetInt("", 1));
    EXPECT_FALSE(s.SetInt(std::string(Settings::kMaxKeyBytes + 1, 'k'), 1));
    EXPECT_EQ(ErrorCount(log), 2);
    EXPECT_EQ(Reload(), (Values{{"High Score Test1", 2}}));
    EXPECT_EQ(s.GetInt("missing", -5), -5);
}

TEST_F(SettingsTest, DamagedFilesAreReportedAndKeptAsideNeverParsed) {
    const std::string header = "sandbox-settings 1\n";
    const std::string good = Sealed(header + "High Score Test=120\nHigh Score Test1=7\n");
    std::string flipped = good;
    flipped[header.size() + 17] = '9';  // 120 -> 920, checksum unchanged
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;  // part of the logged reason
    };
    std::vector<Case> cases = {
        {"empty", "", "torn"},
        {"no final newline", good.substr(0, good.size() - 1), "torn"},
        {"garbage",
         "\x7f"
         "ELF\x02\x01\n",
         "does not start with"},
        {"other magic", Sealed("sandbox-setting 1\nHigh Score Test=1\n"), "does not start with"},
        {"newer version", Sealed("sandbox-settings 2\nHigh Score Test=1\n"), "version \"2\""},
        {"header only", header, "checksum line is missing"},
        {"value changed", flipped, "checksum does not match"},
        {"zeros after a crash", std::string(64, '\0') + "\n", "does not start with"},
        {"no checksum line", header + "High Score Test=1\n", "checksum line is missing"},
        {"duplicate key", Sealed(header + "a=1\na=2\n"), "line 3 repeats a key"},
        {"bad escape", Sealed(header + "a\\q=1\n"), "line 2 is not an escaped"},
        {"no value", Sealed(header + "a=\n"), "line 2 has no integer"},
        {"value out of range", Sealed(header + "a=2147483648\n"), "line 2 has no integer"},
        {"no equals", Sealed(header + "High Score Test 1\n"), "line 2 is not an escaped"},
    };
    // A write torn anywhere: every proper prefix of a good file is caught.
    for (size_t n = 1; n < good.size(); ++n) {
        cases.push_back({"torn prefix", good.substr(0, n), ""});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.bytes);
        fs::remove_all(dir);
        fs::create_directories(dir);
        WriteFile(File(), c.bytes);
        LogCapture log;
        Settings s(dir, kApp);
        EXPECT_TRUE(s.Values().empty());
        ASSERT_EQ(ErrorCount(log), 1);
        EXPECT_NE(log.Lines()[0].text.find("is damaged"), std::string::npos);
        EXPECT_NE(log.Lines()[0].text.find(c.why), std::string::npos) << log.Lines()[0].text;
        EXPECT_EQ(ReadFile(File(Settings::kDamagedName)), c.bytes);
        // The store goes on working and leaves the damaged copy alone.
        EXPECT_TRUE(s.SetInt("High Score Test2", 3));
        EXPECT_EQ(Reload(), (Values{{"High Score Test2", 3}}));
        EXPECT_EQ(ReadFile(File(Settings::kDamagedName)), c.bytes);
    }
}

TEST_F(SettingsTest, ASecondDamagedFileDoesNotReplaceTheFirst) {
    WriteFile(File(), "first damage");
    { Settings s(dir, kApp); }
    WriteFile(File(), "second damage");
    { Settings s(dir, kApp); }
    EXPECT_EQ(ReadFile(File(Settings::kDamagedName)), "first damage");
    EXPECT_EQ(ReadFile(fs::path(dir) / "settings.damaged.1"), "second damage");
}

TEST_F(SettingsTest, LeftoverTempFileIsIgnoredAndRemoved) {
    { ASSERT_TRUE(Settings(dir, kApp).SetInt("High Score Test", 40)); }
    WriteFile(File(Settings::kTempName), Sealed("sandbox-settings 1\nHigh Score Test=99\n"));
    LogCapture log;
    EXPECT_EQ(Reload(), (Values{{"High Score Test", 40}}));
    EXPECT_FALSE(fs::exists(File(Settings::kTempName)));
    EXPECT_EQ(ErrorCount(log), 0);
}

// Passes every call to the real system calls, except the one it is told to break.
class FaultyOps final : public base::FileOps {
public:
    enum class Fault { None, Error, ShortThenOk, ShortThenError };
    int failAt = -1;  // index of the operation to break, counted from the last Reset
    Fault fault = Fault::None;
    int err = ENOSPC;
    std::vector<std::string> ops;  // names of the operations seen since the last Reset

    void Reset(int at, Fault f, int e) {
        failAt = at;
        fault = f;
        err = e;
        ops.clear();
    }
    int Open(const std::string& path, int flags, int mode, int* fd) override {
        if (Hit("open")) {
            return err;
        }
        return real_.Open(path, flags, mode, fd);
    }
    int Write(int fd, const char* data, size_t size, size_t* written) override {
        const bool hit = Hit("write");
        if (hit && fault == Fault::Error) {
            return err;
        }
        if (hit) {
            // Half the bytes reach the file; the retry of the rest then succeeds or fails.
            const int e = real_.Write(fd, data, size / 2, written);
            failAt = fault == Fault::ShortThenError ? static_cast<int>(ops.size()) : -1;
            fault = Fault::Error;
            return e;
        }
        return real_.Write(fd, data, size, written);
    }
    int Fsync(int fd) override { return Hit("fsync") ? err : real_.Fsync(fd); }
    int Rename(const std::string& from, const std::string& to) override {
        return Hit("rename") ? err : real_.Rename(from, to);
    }
    int Close(int fd) override {
        if (Hit("close")) {
            (void)real_.Close(fd);  // the descriptor is gone even when close reports an error
            return err;
        }
        return real_.Close(fd);
    }
    int Unlink(const std::string& path) override { return real_.Unlink(path); }

private:
    bool Hit(const char* name) {
        ops.emplace_back(name);
        return static_cast<int>(ops.size()) - 1 == failAt;
    }
    base::FileOps& real_ = base::SystemFileOps();
};

TEST_F(SettingsTest, AnInjectedFaultInAnyStepOfASaveLosesNothing) {
    using Fault = FaultyOps::Fault;
    FaultyOps ops;
    const Values oldValues = {{"High Score Test", 10}, {"High Score Test1", 11}};
    Values newValues = oldValues;
    newValues["High Score Test"] = 500;

    // The operations of one clean save, to break each in turn.
    {
        Settings s(dir, kApp, &ops);
        ASSERT_TRUE(s.SetInt("High Score Test1", 11));
    }
    const std::vector<std::string> expectedOps = {"open",   "write", "fsync", "close",
                                                  "rename", "open",  "fsync", "close"};
    ASSERT_EQ(ops.ops, expectedOps);
    const int renameAt = 4;

    struct Case {
        int at;
        Fault fault;
        int err;
    };
    std::vector<Case> cases;
    for (int i = 0; i < static_cast<int>(expectedOps.size()); ++i) {
        cases.push_back({i, Fault::Error, ENOSPC});
        cases.push_back({i, Fault::Error, EIO});
    }
    cases.push_back({1, Fault::ShortThenError, ENOSPC});

    for (const auto& c : cases) {
        SCOPED_TRACE("operation " + std::to_string(c.at) + " (" + expectedOps[c.at] + ") errno " +
                     std::to_string(c.err) +
                     (c.fault == Fault::Error ? "" : " after a short write"));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ops.Reset(-1, Fault::None, 0);
        Settings s(dir, kApp, &ops);
        for (const auto& [k, v] : oldValues) {
            ASSERT_TRUE(s.SetInt(k, v));
        }
        ops.Reset(c.at, c.fault, c.err);
        LogCapture log;
        EXPECT_FALSE(s.SetInt("High Score Test", 500));
        ASSERT_EQ(ErrorCount(log), 1);
        EXPECT_NE(log.Texts()[0].find("Settings could not be saved"), std::string::npos);
        EXPECT_NE(log.Texts()[0].find(std::strerror(c.err)), std::string::npos) << log.Texts()[0];
        // Before the rename the old file stands; after it the new one is whole.
        EXPECT_EQ(Reload(), c.at <= renameAt ? oldValues : newValues);
        EXPECT_FALSE(fs::exists(File(Settings::kTempName)));
        EXPECT_FALSE(fs::exists(File(Settings::kDamagedName)));
        // Memory kept the value; the next flush writes it.
        EXPECT_EQ(s.GetInt("High Score Test"), 500);
        ops.Reset(-1, Fault::None, 0);
        EXPECT_TRUE(s.Save());
        EXPECT_EQ(Reload(), newValues);
    }
}

TEST_F(SettingsTest, AShortWriteIsCompletedByTheNextWrite) {
    FaultyOps ops;
    Settings s(dir, kApp, &ops);
    ops.Reset(1, FaultyOps::Fault::ShortThenOk, 0);
    EXPECT_TRUE(s.SetInt("High Score Test2", 77));
    EXPECT_EQ(std::count(ops.ops.begin(), ops.ops.end(), "write"), 2);
    EXPECT_EQ(Reload(), (Values{{"High Score Test2", 77}}));
}

TEST_F(SettingsTest, AFileThatCannotBeReadOrMovedAsideIsNeverOverwritten) {
    // A damaged file whose move aside fails, and a "settings" that is a folder.
    FaultyOps ops;
    WriteFile(File(), "damaged");
    ops.Reset(0, FaultyOps::Fault::Error, EACCES);  // the rename at load
    {
        LogCapture log;
        Settings s(dir, kApp, &ops);
        ASSERT_EQ(ops.ops, (std::vector<std::string>{"rename"}));
        EXPECT_NE(log.Texts().at(0).find("could not be moved aside"), std::string::npos);
        EXPECT_FALSE(s.SetInt("High Score Test", 1));
        EXPECT_EQ(s.GetInt("High Score Test"), 1);  // still usable in memory
        EXPECT_EQ(ErrorCount(log), 2);
    }
    EXPECT_EQ(ReadFile(File()), "damaged");

    fs::remove(File());
    fs::create_directories(File() / "inside");
    LogCapture log;
    Settings s(dir, kApp);
    EXPECT_NE(log.Texts().at(0).find("is not a regular file"), std::string::npos);
    EXPECT_FALSE(s.SetInt("High Score Test", 1));
    EXPECT_TRUE(fs::is_directory(File() / "inside"));
}

// A writer killed with SIGKILL at random moments, again and again in the same folder: every
// reload holds exactly the last acknowledged save or the one in flight, never a mix or damage.
//
// The writer's save k sets key k % 3 to k, so the state after save k is known from k alone.
const char* const kKeys[] = {"High Score Test", "High Score Test1", "High Score Test2"};

Values StateAfter(std::int64_t k) {
    Values v;
    for (std::int64_t i = std::max<std::int64_t>(1, k - 2); i <= k; ++i) {
        v[kKeys[i % 3]] = static_cast<int>(i);
    }
    return v;
}

[[noreturn]] void WriteForever(const std::string& dir, int ackFd) {
    engine::Log::SetStderr(false);
    Settings s(dir, kApp);
    std::int64_t k = 0;
    for (const auto& [key, v] : s.Values()) {
        k = std::max<std::int64_t>(k, v);
    }
    for (;;) {
        ++k;
        if (!s.SetInt(kKeys[k % 3], static_cast<int>(k))) {
            _exit(3);
        }
        if (write(ackFd, &k, sizeof k) != sizeof k) {
            _exit(4);
        }
    }
}

TEST_F(SettingsTest, AWriterKilledAtRandomMomentsLeavesOldOrNewValues) {
    int rounds = 40;
    if (const char* env = std::getenv("GRUBTIDE_SETTINGS_KILL_ROUNDS")) {
        rounds = std::atoi(env);  // the long soak sets this to a few hundred or more
    }
    std::mt19937 rng(20240611);
    std::int64_t acked = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const grubtide::testing::KilledWriter run = grubtide::testing::KillWriterAtRandom(
            rng, [&](int ackFd) { WriteForever(dir, ackFd); });
        ASSERT_TRUE(run.killed) << "the writer stopped by itself: " << run.status;
        acked = run.acked.value_or(acked);

        LogCapture log;
        const Values found = Reload();
        EXPECT_EQ(ErrorCount(log), 0);
        EXPECT_FALSE(fs::exists(File(Settings::kDamagedName)));
        EXPECT_TRUE(found == StateAfter(acked) || found == StateAfter(acked + 1))
            << "last acknowledged save " << acked;
        if (found == StateAfter(acked + 1)) {
            acked += 1;  // the save in flight had reached its rename
        }
    }
}

}  // namespace
