// The saved game: its file round-trips exactly, every kind of damage is set aside with a warning
// and never blocks a start, a game put back is the game that was saved, and one continued from
// the menu plays on as a normal game and clears its save when it ends or is left.
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameFixture.h"
#include "base/Checksum.h"
#include "engine/core/Log.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/ui/Button.h"
#include "game/AppSetup.h"
#include "game/abilities/Bomb_Controller.h"
#include "game/drop/FoodDrop.h"
#include "game/drop/Score.h"
#include "game/flow/ContinueRun.h"
#include "game/flow/RunSave.h"
#include "game/flow/SavedRun.h"
#include "game/loss/Bounds.h"

using gametest::GameTest;
using grubtide::SavedBody;
using grubtide::SavedRun;
namespace fs = std::filesystem;

namespace {

SavedRun ARun() {
    SavedRun run;
    run.scene = "TestScene";
    run.heartsMode = true;
    run.hearts = 2;
    run.livesTracker = 1;
    run.score = 340;
    run.queue = {"Food 2", "Bomb", ""};
    run.range = 3;
    run.seen = {true, true, false, false};
    run.tntCharge = 600.0f;
    run.randomCharge = 12.5f;
    run.upgradeCharge = 0.0f;
    run.dropperX = 612.25f;
    run.random = {0x0123456789abcdefULL, 1, 2, 0xffffffffffffffffULL};
    run.bodies = {{"Food 3", 400.5f, 600.25f, 33.3f, -1.5f, 2.0e-7f, 90.0f, 0.5f, true, false, 0},
                  {"Bomb", 540.0f, 1200.0f, 0.0f, 0.0f, -300.0f, 0.0f, 1.0f, false, true, 2}};
    return run;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SavedRunTest : public GameTest {
protected:
    fs::path RunFile() const { return fs::path(prefDir) / SavedRun::kFileName; }
    std::string Encode(const SavedRun& run) const {
        return grubtide::EncodeSavedRun(run, grubtide::GameIdentity().name);
    }
    // A valid file with its JSON body changed by `edit` and the checksum made to match, so only
    // the change itself can be what is wrong.
    std::string Resealed(const std::function<void(std::string&)>& edit) const {
        std::string text = Encode(ARun());
        const size_t start = text.find('\n') + 1;
        const size_t end = text.rfind("fnv1a64 ");
        std::string json = text.substr(start, end - start - 1);
        edit(json);
        return base::SealWithChecksum(text.substr(0, start) + json + "\n");
    }
    static void Replace(std::string& s, const std::string& from, const std::string& to) {
        const size_t at = s.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        s.replace(at, from.size(), to);
    }
};

TEST_F(SavedRunTest, TheFileKeepsEveryNumberExactly) {
    const SavedRun run = ARun();
    const std::string text = Encode(run);
    EXPECT_TRUE(text.starts_with("grubtide-run 1\n"));
    std::string why;
    const auto back = grubtide::DecodeSavedRun(text, *eng->GetContent(), "grubtide", &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(*back, run);
    EXPECT_EQ(Encode(*back), text) << "the same run gives the same bytes";
}

// The file is written straight into a reused buffer: every float form reads back as itself,
// texts keep their quotes and control characters, and a smaller run leaves nothing of a larger.
TEST_F(SavedRunTest, EveryFloatAndTextReadsBackAndAReusedBufferHoldsOnlyTheNewRun) {
    const float values[] = {0.0f,   -0.0f,         600.0f,  0.5f,           0.1f,
                            -33.3f, 1.0e-4f,       1.0e-5f, 2.0e-7f,        1.0e-40f,
                            9.5e8f, -123456789.0f, -7.0f,   1.17549435e-38f};
    SavedRun big = ARun();
    for (const float v : values) {
        SCOPED_TRACE(v);
        SavedRun run = ARun();
        run.bodies[0].rotation = v;  // the field with the widest range
        std::string why;
        const auto back =
            grubtide::DecodeSavedRun(Encode(run), *eng->GetContent(), "grubtide", &why);
        ASSERT_TRUE(back) << why;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back->bodies[0].rotation),
                  std::bit_cast<std::uint32_t>(v));
        big.bodies.push_back(run.bodies[0]);
    }
    SavedRun odd = ARun();
    odd.scene = "a \"quoted\" \\ line\nwith\ttabs \x01 and caf\xc3\xa9";
    std::string bytes;
    grubtide::EncodeSavedRun(big, grubtide::GameIdentity().name, bytes);
    grubtide::EncodeSavedRun(odd, grubtide::GameIdentity().name, bytes);
    EXPECT_EQ(bytes, Encode(odd));
    EXPECT_EQ(bytes.find("123456792"), std::string::npos) << "nothing of the larger run is left";
    const size_t start = bytes.find('\n') + 1;
    const auto json = nlohmann::json::parse(bytes.substr(start, bytes.rfind("fnv1a64 ") - start));
    EXPECT_EQ(json.at("scene").get<std::string>(), odd.scene);
    EXPECT_EQ(json.at("bodies").size(), odd.bodies.size());
}

TEST_F(SavedRunTest, EveryKindOfDamageIsRefusedWithItsReason) {
    const std::string good = Encode(ARun());
    struct Case {
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        {"", "it is empty"},
        {good.substr(0, good.size() / 2), "it ends in the middle of a line (a torn write)"},
        {"\n", "it does not start with \"grubtide-run\""},
        {"binary\x01\x02 stuff\n", "it does not start with \"grubtide-run\""},
        {"grubtide-settings 1\nHigh Score Test=1\n", "it does not start with \"grubtide-run\""},
        {"grubtide-run 2" + good.substr(good.find('\n')),
         "format version \"2\" is not supported (expected 1)"},
        {"grubtide-run 1\n", "the checksum line is missing"},
        {good.substr(0, good.rfind("fnv1a64 ")) + "fnv1a64 zz\n",
         "the checksum line is missing or malformed"},
        {[&] {
             std::string s = good;
             s[20] = s[20] == '1' ? '2' : '1';  // a flipped byte inside the game
             return s;
         }(),
         "the checksum does not match its contents"},
        {Resealed([](std::string& j) { j = "[1, 2, 3]"; }), "its game is not a JSON object"},
        {Resealed([](std::string& j) { j.resize(j.size() - 1); }), "its game is not a JSON object"},
        {Resealed([](std::string& j) { Replace(j, "\"score\":340", "\"score\":\"340\""); }),
         "\"score\" is not a whole number from 0 to 2000000000"},
        {Resealed([](std::string& j) { Replace(j, "\"score\":340", "\"score\":-1"); }),
         "\"score\" is not a whole number from 0 to 2000000000"},
        {Resealed([](std::string& j) { Replace(j, "\"hearts\":2,", ""); }),
         "\"hearts\" is missing"},
        {Resealed([](std::string& j) { Replace(j, "\"range\":3", "\"range\":9"); }),
         "\"range\" is not a whole number from 1 to 5"},
        {Resealed([](std::string& j) { Replace(j, "\"Food 2\"", "\"Food 99\""); }),
         "\"queue\" names the unknown template \"Food 99\""},
        {Resealed([](std::string& j) {
             Replace(j, "\"queue\":[\"Food 2\",\"Bomb\",\"\"]", "\"queue\":[]");
         }),
         "\"queue\" is not a list of 1 to 64 names"},
        {Resealed([](std::string& j) {
             Replace(j, "\"scene\":\"TestScene\"", "\"scene\":\"MenuScene\"");
         }),
         "\"MenuScene\" is not a play scene of this game"},
        {Resealed([](std::string& j) {
             Replace(j, "\"scene\":\"TestScene\"", "\"scene\":\"Atlantis\"");
         }),
         "\"Atlantis\" is not a play scene of this game"},
        {Resealed([](std::string& j) {
             Replace(j, "\"template\":\"Food 3\"", "\"template\":\"Ghost\"");
         }),
         "body 0: there is no template \"Ghost\""},
        {Resealed([](std::string& j) { Replace(j, "\"scale\":0.5", "\"scale\":0.0"); }),
         "body 0: \"scale\" must be above 0"},
        {Resealed([](std::string& j) { Replace(j, "\"x\":400.5", "\"x\":1e30"); }),
         "body 0: \"x\" is out of range"},
        {Resealed([](std::string& j) { Replace(j, "\"armed\":true", "\"armed\":1"); }),
         "body 1: \"armed\" is not true or false"},
        {Resealed([](std::string& j) { Replace(j, "\"tnt\":600.0", "\"tnt\":-5"); }),
         "charges: \"tnt\" is out of range"},
        {Resealed([](std::string& j) { Replace(j, "\"0123456789abcdef\"", "\"0123\""); }),
         "\"random\" is not four words of 16 hex digits"},
        {Resealed([](std::string& j) {
             Replace(j,
                     "[\"0123456789abcdef\",\"0000000000000001\",\"0000000000000002\","
                     "\"ffffffffffffffff\"]",
                     "[\"0000000000000000\",\"0000000000000000\",\"0000000000000000\","
                     "\"0000000000000000\"]");
         }),
         "\"random\" is all zero, a state the generator never has"},
        {Resealed([](std::string& j) { Replace(j, "\"score\":340", "\"score\":340,\"cheat\":1"); }),
         "\"cheat\" is not a field of a saved game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string why;
        EXPECT_FALSE(grubtide::DecodeSavedRun(c.bytes, *eng->GetContent(), "grubtide", &why));
        EXPECT_EQ(why, c.why);
    }
}

// A damaged file is set aside (never over an earlier one) with a warning; the menu then offers
// no Continue and plays as without a save.
TEST_F(SavedRunTest, ADamagedSaveIsSetAsideAndTheMenuStartsAsWithout) {
    const std::string torn = Encode(ARun()).substr(0, 100);
    for (int round = 0; round < 2; ++round) {
        std::ofstream(RunFile(), std::ios::binary) << torn;
        engine::LogCapture log;
        Load("MenuScene");
        Frames(2);
        EXPECT_EQ(eng->Find("Continue Button"), nullptr) << "no Continue without a usable save";
        EXPECT_NE(eng->Find("Subtitle"), nullptr);
        const std::string aside = RunFile().string() + (round == 0 ? ".damaged" : ".damaged.1");
        EXPECT_EQ(Read(aside), torn);
        EXPECT_FALSE(fs::exists(RunFile()));
        EXPECT_TRUE(log.Contains("The saved game \"" + RunFile().string() +
                                 "\" cannot be used (it ends in the middle of a line (a torn "
                                 "write)); it is kept as \"" +
                                 aside + "\" and a new game starts instead"));
    }
    // Not even a file: set aside too, and a leftover temporary file of a broken save goes.
    fs::create_directories(RunFile());
    std::ofstream(RunFile().string() + ".tmp") << "half";
    Load("MenuScene");
    EXPECT_EQ(eng->Find("Continue Button"), nullptr);
    EXPECT_TRUE(fs::is_directory(RunFile().string() + ".damaged.2"));
    EXPECT_FALSE(fs::exists(RunFile().string() + ".tmp"));
    ASSERT_TRUE(eng->Find("Play Button")->GetComponent<engine::Button>()->Click());
    ASSERT_TRUE(eng->Find("Endless Button")->GetComponent<engine::Button>()->Click());
    Frames(2);
    EXPECT_EQ(eng->ActiveScene().name, "TestScene") << "a new game starts as ever";
}

class RunSaveTest : public SavedRunTest {
protected:
    void Click(std::string_view name) {
        engine::GameObject* o = eng->Find(name);
        ASSERT_NE(o, nullptr) << name;
        ASSERT_TRUE(o->GetComponent<engine::Button>()->Click()) << name;
    }
    // Drops at the given screen x's, one every 100 frames, and lets the pile settle a little.
    void DropAt(std::initializer_list<float> xs) {
        for (float x : xs) {
            eng->GetInput().PointerDown(0, {x, 900});
            Frames(20);
            eng->GetInput().PointerUp(0);
            Frames(80);
        }
    }
    grubtide::RunSave* Saver() { return Get<grubtide::RunSave>("Run Save"); }
};

// What Capture takes, Restore puts back: the same pile, numbers and random state, exactly.
TEST_F(RunSaveTest, AGamePutBackIsTheGameThatWasSaved) {
    Load("TestScene");
    Frames(2);
    DropAt({400, 560, 700, 480, 620, 540, 380, 700});
    Get<grubtide::Bomb_Controller>("BombManager")->currentTntScore = 250.0f;
    const auto saved = Saver()->Capture();
    ASSERT_TRUE(saved);
    EXPECT_GE(saved->bodies.size(), 3u);
    EXPECT_GT(saved->score, 0);

    Load("TestScene");  // a fresh game of the same mode
    Frames(2);
    Saver()->Restore(*saved);
    const auto back = Saver()->Capture();
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *saved);
}

// Regression: a save taken in the step where two foods of a tier first overlapped put them back
// touching, and they rolled apart without merging. A game put back merges what the game left
// would have merged, in the same place.
TEST_F(RunSaveTest, TwoFoodsSavedAsTheyFirstTouchMergeAfterContinue) {
    constexpr float kFloorTop = 380.0f;
    // The first new tier-2 food within a few frames, and where it came.
    const auto merged = [&]() -> std::optional<float> {
        for (int i = 0; i < 4; ++i) {
            Frames(1);
            if (engine::GameObject* grown = eng->Find("Food 2(Clone)")) {
                return grown->GetTransform().Position().x;
            }
        }
        return std::nullopt;
    };
    const auto twoTouching = [&] {
        engine::GameObject* a = Spawn("Food 1", 500, 0);
        const float r = a->GetComponent<engine::CircleCollider2D>()->Radius();
        a->GetTransform().SetPosition({500, kFloorTop + r + 1, 0});
        Spawn("Food 1", 500 + 2 * r - 1, kFloorTop + r + 1);
    };
    Load("TestScene");
    Frames(2);
    twoTouching();
    const std::optional<float> left = merged();
    ASSERT_TRUE(left) << "the game left merges them";

    Load("TestScene");
    Frames(2);
    twoTouching();
    Saver()->SaveNow();  // before the step that finds them touching
    eng->Shutdown();
    Restart();
    Load("MenuScene");
    Frames(2);
    Click("Continue Button");
    Frames(1);  // the play scene loads at the end of the frame
    ASSERT_EQ(eng->ActiveScene().name, "TestScene");
    const std::optional<float> back = merged();
    ASSERT_TRUE(back) << "the game put back merges them too";
    EXPECT_NEAR(*back, *left, 1.0f) << "where the game left merged them";
}

// A food still growing in from a merge goes on growing after Continue as in the game left, also
// when the save fell in the merge's own frame. Regression: that save kept the scale 1 a merge
// shows for its first frame, so Continue put the new food back full-grown at once, overlapping
// the floor and shoving its neighbours.
TEST_F(RunSaveTest, AFoodGrowingInWhenSavedGoesOnGrowingAsInTheGameLeft) {
    constexpr float kFloorTop = 380.0f;
    constexpr int kFollow = 25;  // frames compared: the rest of the growth and a little more
    for (const int framesAfterMerge : {0, 6}) {
        SCOPED_TRACE("saved " + std::to_string(framesAfterMerge) + " frames after the merge");
        Load("TestScene");
        Frames(2);
        // Two tier-1 foods side by side on the floor: they merge in their first step.
        engine::GameObject* a = Spawn("Food 1", 500, 0);
        const float r = a->GetComponent<engine::CircleCollider2D>()->Radius();
        a->GetTransform().SetPosition({500, kFloorTop + r + 1, 0});
        Spawn("Food 1", 500 + 2 * r - 1, kFloorTop + r + 1);
        engine::Ref<engine::GameObject> grown;
        for (int i = 0; i < 3 && !grown; ++i) {
            Frames(1);
            grown = eng->Find("Food 2(Clone)");
        }
        ASSERT_TRUE(grown);
        Frames(framesAfterMerge);
        const auto saved = Saver()->Capture();
        ASSERT_TRUE(saved);
        std::vector<float> leftScales;
        for (int i = 0; i < kFollow; ++i) {
            Frames(1);
            leftScales.push_back(grown->GetTransform().LocalScale().x);
        }
        const engine::Vec3 leftAt = grown->GetTransform().Position();

        Load("TestScene");
        Frames(2);
        Saver()->Restore(*saved);
        engine::Ref<engine::GameObject> back = eng->Find("Food 2(Clone)");
        ASSERT_TRUE(back);
        for (int i = 0; i < kFollow; ++i) {
            Frames(1);
            // Within a frame's growth: the left game's first step counted 0.02 s, a restore's
            // first step a frame.
            const float scale = back->GetTransform().LocalScale().x;
            const float left = leftScales[static_cast<size_t>(i)];
            if (std::abs(scale - left) > 0.02f) {
                ADD_FAILURE() << "frame " << i + 1 << " after the restore: scale " << scale
                              << ", in the game left " << left;
                break;
            }
        }
        EXPECT_NEAR(back->GetTransform().Position().x, leftAt.x, 1.0f);
        EXPECT_NEAR(back->GetTransform().Position().y, leftAt.y, 1.0f);
    }
}

// The whole way: saved at quit, the menu's Continue, the game goes on from where it was, plays
// on as a normal game, and its save goes when it ends on the end panel.
TEST_F(RunSaveTest, ContinuePlaysOnFromTheSaveAndAnEndedGameClearsIt) {
    Load("TestScene");
    Frames(2);
    DropAt({400, 560, 700, 480, 620});
    eng->Shutdown();  // quit: the game is saved
    std::string why;
    const auto saved =
        grubtide::DecodeSavedRun(Read(RunFile()), *eng->GetContent(), "grubtide", &why);
    ASSERT_TRUE(saved) << why;

    // A new start of the app in the same preference folder.
    Restart();
    Load("MenuScene");
    Frames(2);
    ASSERT_NE(eng->Find("Continue Button"), nullptr);
    EXPECT_EQ(eng->Find("Subtitle"), nullptr) << "Continue takes the tagline's place";
    Click("Continue Button");
    Frames(1);  // the play scene loads at the end of the frame
    ASSERT_EQ(eng->ActiveScene().name, "TestScene");
    Frames(1);  // restored on start, then one physics step
    auto* score = Get<grubtide::Score>("ScoreHeading");
    EXPECT_EQ(score->score, saved->score);
    auto* drop = Get<grubtide::FoodDrop>("Capsule");
    std::vector<std::string> queue;
    for (const auto& t : drop->foodList) {
        queue.push_back(t.Name());
    }
    EXPECT_EQ(queue, saved->queue);
    int inPlay = 0;
    for (const SavedBody& b : saved->bodies) {
        for (auto& o : eng->Objects()) {
            const engine::Vec3 p = o->GetTransform().Position();
            if (o->name == b.templateName + "(Clone)" && std::abs(p.x - b.x) < 2.0f &&
                std::abs(p.y - b.y) < 2.0f + std::abs(b.vy) * 0.05f) {
                ++inPlay;
                break;
            }
        }
    }
    EXPECT_EQ(inPlay, static_cast<int>(saved->bodies.size())) << "every food back in its place";

    // Plays on: drops, merges and scores as ever.
    DropAt({540, 540, 540, 540, 540, 540});
    EXPECT_GT(score->score, saved->score);
    Frames(200);  // the next periodic save
    const auto later =
        grubtide::DecodeSavedRun(Read(RunFile()), *eng->GetContent(), "grubtide", &why);
    ASSERT_TRUE(later) << why;
    EXPECT_EQ(later->score, score->score);

    // The game ends on the end panel: the save goes with it.
    Get<grubtide::Bounds>("Bounds")->ShowPanel();
    Frames(2);
    EXPECT_FALSE(fs::exists(RunFile()));
    Click("Lose Continue Button");
    Frames(200);
    EXPECT_TRUE(fs::exists(RunFile())) << "a continued game is saved again";
}

// In a window the periodic save is written on a thread of its own; the end of the game still
// clears it, even with a write on its way, and the file is whole when the writes are done.
// The real file calls, with a sync as slow as a phone's.
class SlowSync final : public base::FileOps {
public:
    int Open(const std::string& path, int flags, int mode, int* fd) override {
        return base::SystemFileOps().Open(path, flags, mode, fd);
    }
    int Write(int fd, const char* data, std::size_t size, std::size_t* written) override {
        return base::SystemFileOps().Write(fd, data, size, written);
    }
    int Fsync(int fd) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return base::SystemFileOps().Fsync(fd);
    }
    int Rename(const std::string& from, const std::string& to) override {
        return base::SystemFileOps().Rename(from, to);
    }
    int Close(int fd) override { return base::SystemFileOps().Close(fd); }
    int Unlink(const std::string& path) override { return base::SystemFileOps().Unlink(path); }
};

TEST_F(RunSaveTest, InAWindowSavesAreWrittenAsideAndAClearWaitsForThem) {
    static SlowSync slow;  // outlives the scene and its writer
    auto background = std::make_shared<grubtide::BackgroundSaves>();
    background->fileOps = &slow;
    eng->SetService(background);
    Load("TestScene");
    Frames(2);
    DropAt({400, 560, 700});
    auto* score = Get<grubtide::Score>("ScoreHeading");
    Saver()->SaveNow();         // on disk when it returns
    Saver()->saveEvery = 0.0f;  // from now on a save every frame the run changes
    score->score += 1;
    Frames(1);
    std::string why;
    const auto before =
        grubtide::DecodeSavedRun(Read(RunFile()), *eng->GetContent(), "grubtide", &why);
    ASSERT_TRUE(before) << why;
    EXPECT_NE(before->score, score->score) << "the frame waited for the disk";
    Saver()->WaitForWrites();
    const auto saved =
        grubtide::DecodeSavedRun(Read(RunFile()), *eng->GetContent(), "grubtide", &why);
    ASSERT_TRUE(saved) << why;
    EXPECT_EQ(saved->score, score->score);
    EXPECT_EQ(saved->queue, Saver()->Capture()->queue);

    score->score += 1;
    Frames(1);  // this save's write takes a while
    Get<grubtide::Bounds>("Bounds")->ShowPanel();
    Frames(2);
    EXPECT_FALSE(fs::exists(RunFile()));
    Saver()->WaitForWrites();
    EXPECT_FALSE(fs::exists(RunFile())) << "a write on its way brought the save back";
}

TEST_F(RunSaveTest, RetryAndTheMenuClearTheSave) {
    for (const char* leave : {"Restart Confirm Button", "Pause Menu Button"}) {
        SCOPED_TRACE(leave);
        Load("TestScene");
        Frames(2);
        DropAt({500, 600});
        Saver()->SaveNow();
        ASSERT_TRUE(fs::exists(RunFile()));
        Click("PauseBtn");
        Frames(30);
        if (std::string_view(leave) == "Restart Confirm Button") {
            Click("Pause Restart Button");  // the restart asks first
        }
        Click(leave);
        Frames(2);
        EXPECT_FALSE(fs::exists(RunFile()));
    }
    // Away from the app mid-game: saved at once, before the engine holds.
    Load("TestScene");
    Frames(2);
    DropAt({500});
    eng->SetAway(true);
    Frames(1);
    EXPECT_TRUE(fs::exists(RunFile()));
}

}  // namespace
