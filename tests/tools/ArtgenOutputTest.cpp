// Runs grubtide-artgen as the build does and checks what it writes.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "base/TempDir.h"

namespace {

namespace fs = std::filesystem;

// status is the program's exit code, or -1 when the pipe could not be opened or the program did
// not exit normally.
struct RunResult {
    int status = -1;
    std::string output;  // stdout and stderr together
};

// The arguments go to the shell as they stand, so callers quote their paths. Standard error is
// sent into the same pipe, which lets a test look for error messages in output.
RunResult RunArtgen(const std::string& arguments) {
    const std::string command = std::string("'") + GRUBTIDE_ARTGEN_EXE + "' " + arguments + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 512> chunk{};
    size_t read = 0;
    // Reads to the end before pclose, which waits for the program; a program blocked on a full
    // pipe would never finish.
    while ((read = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        result.output.append(chunk.data(), read);
    }
    const int raw = pclose(pipe);
    // pclose gives a wait status, not the exit code: an exit with 2 comes back as 512 on Linux and
    // is unpacked to 2 here.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

// A path inside one fresh folder of this test process (removed at exit); not yet made.
fs::path TempFolder(const std::string& name) {
    static const base::TempDir root("artgen");
    return root.Path() / name;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Relative path -> bytes of every file under folder.
std::map<std::string, std::string> ReadTree(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            // generic_string joins with forward slashes, the form the manifest uses for its file
            // names, so the keys can be looked up there.
            files[fs::relative(entry.path(), folder).generic_string()] = ReadFile(entry.path());
        }
    }
    return files;
}

// A PNG read back through Cairo; destroys the surface when done.
class Picture {
public:
    // On failure Cairo returns a surface in an error state, not null, so the destructor may run in
    // either case. Check Ok before reading pixels.
    explicit Picture(const fs::path& path)
        : surface_(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Picture() { cairo_surface_destroy(surface_); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    [[nodiscard]] bool Ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    // Cairo reads a PNG with alpha as ARGB32 and one without as RGB24.
    [[nodiscard]] bool HasAlpha() const {
        return cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_ARGB32;
    }
    [[nodiscard]] bool IsOpaque() const {
        return cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_RGB24;
    }
    [[nodiscard]] int Width() const { return cairo_image_surface_get_width(surface_); }
    [[nodiscard]] int Height() const { return cairo_image_surface_get_height(surface_); }
    // Premultiplied 0xAARRGGBB.
    [[nodiscard]] std::uint32_t Pixel(int x, int y) const {
        // Rows are stride bytes apart, which can be more than 4 * width, so the step is taken in
        // bytes before the cast to whole pixels. x and y must lie inside the picture.
        const auto offset =
            static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_);
        const unsigned char* row = cairo_image_surface_get_data(surface_) + offset;
        return reinterpret_cast<const std::uint32_t*>(row)[x];
    }
    // Means something just for pictures with HasAlpha; in RGB24 the top byte is unused.
    [[nodiscard]] int Alpha(int x, int y) const { return static_cast<int>(Pixel(x, y) >> 24U); }

private:
    cairo_surface_t* surface_ = nullptr;
};

struct Colour {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

// The colour covering most of the opaque pixels: the fullest of 8x8x8 colour boxes, averaged.
Colour DominantColour(const Picture& picture) {
    std::map<int, std::vector<std::uint32_t>> boxes;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const std::uint32_t pixel = picture.Pixel(x, y);
            // Skips soft edges and empty corners. A fully opaque pixel has the same value
            // premultiplied or not, so nothing needs dividing out.
            if ((pixel >> 24U) != 0xFFU) {
                continue;
            }
            // The top three bits of each channel make a number from 0 to 511. For 0xFFE04020 red
            // E0 gives 7, green 40 gives 2 and blue 20 gives 1, so the box is 7 * 64 + 2 * 8 + 1 =
            // 465.
            const int box = static_cast<int>(((pixel >> 21U) & 7U) << 6U |
                                             ((pixel >> 13U) & 7U) << 3U | ((pixel >> 5U) & 7U));
            boxes[box].push_back(pixel);
        }
    }
    if (boxes.empty()) {
        return {};
    }
    // On a tie max_element keeps the first, which is the lowest box number, so the result is the
    // same on each run.
    const auto fullest = std::max_element(
        boxes.begin(), boxes.end(),
        [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
    Colour sum;
    for (const std::uint32_t pixel : fullest->second) {
        sum.r += static_cast<double>((pixel >> 16U) & 0xFFU);
        sum.g += static_cast<double>((pixel >> 8U) & 0xFFU);
        sum.b += static_cast<double>(pixel & 0xFFU);
    }
    const auto count = static_cast<double>(fullest->second.size());
    return {sum.r / count, sum.g / count, sum.b / count};
}

// Suffixes that tell the three food sets apart: tier 3 is food_3, food_3p and food_3b.
constexpr std::array<const char*, 3> kFamilies = {"", "p", "b"};
constexpr int kTiers = 11;
constexpr std::array<const char*, 6> kSounds = {"munch", "drop", "explosion",
                                                "click", "lose", "poof"};

std::string FoodName(int tier, const char* family) {
    return "food_" + std::to_string(tier) + family;
}

// Every sprite the game loads.
std::vector<std::string> RequiredSprites() {
    std::vector<std::string> names = {"bomb",
                                      "special",
                                      "merge_effect",
                                      "poof",
                                      "explosion",
                                      "heart",
                                      "heart_empty",
                                      "button",
                                      "button_round",
                                      "panel",
                                      "bar_bg",
                                      "bar_fill",
                                      "tier_strip",
                                      "tier_strip_p",
                                      "tier_strip_b",
                                      "ring",
                                      "height_limit",
                                      "danger_line",
                                      "lid",
                                      "container",
                                      "wall",
                                      "background",
                                      "tablecloth",
                                      "bunting",
                                      "icon_pause",
                                      "icon_play",
                                      "icon_mute",
                                      "icon_sound",
                                      "icon_tnt",
                                      "icon_random",
                                      "icon_upgrade",
                                      "icon_leaderboard",
                                      "icon_retry",
                                      "icon_home",
                                      "white",
                                      "circle",
                                      "badge",
                                      "next_bubble",
                                      "icon_tnt_grey",
                                      "icon_random_grey",
                                      "icon_upgrade_grey",
                                      "ability_plate",
                                      "ability_glow",
                                      "mode_endless",
                                      "mode_pizza",
                                      "mode_braai",
                                      "icon_ad",
                                      "icon_video",
                                      "icon_lock"};
    for (const char* family : kFamilies) {
        for (int tier = 1; tier <= kTiers; ++tier) {
            names.push_back(FoodName(tier, family));
            names.push_back(FoodName(tier, family) + "_body");
            names.push_back(FoodName(tier, family) + "_face");
            // Tier 1 has no merge effect, so a family adds 11 * 3 + 10 = 43 names.
            if (tier > 1) {
                names.push_back("merge_effect_" + std::to_string(tier) + family);
            }
        }
    }
    return names;
}

// The generator runs once for the whole suite and the tests read its folder without changing it.
// Being static, the folder and the result outlive the fixture object made for each test.
class ArtgenOutput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        out_ = TempFolder("out");
        fs::remove_all(out_);
        run_ = RunArtgen("--out '" + out_.string() + "'");
    }
    static void TearDownTestSuite() { fs::remove_all(out_); }

    // A failed assertion here makes GoogleTest skip the test body, so a failed run shows the
    // program's output instead of a string of missing files.
    void SetUp() override { ASSERT_EQ(run_.status, 0) << run_.output; }

    static fs::path Sprite(const std::string& name) { return out_ / "sprites" / (name + ".png"); }

    static fs::path out_;
    static RunResult run_;
};

fs::path ArtgenOutput::out_;
RunResult ArtgenOutput::run_;

TEST_F(ArtgenOutput, SecondRunWritesIdenticalBytes) {
    const fs::path again = TempFolder("again");
    fs::remove_all(again);
    const RunResult second = RunArtgen("--out '" + again.string() + "'");
    ASSERT_EQ(second.status, 0) << second.output;

    // Both trees are held in memory, so the second folder can be removed before a failed
    // comparison below might end the test.
    const auto first = ReadTree(out_);
    const auto repeat = ReadTree(again);
    fs::remove_all(again);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size(), repeat.size());
    for (const auto& [path, bytes] : first) {
        const auto other = repeat.find(path);
        ASSERT_NE(other, repeat.end()) << path << " missing from the second run";
        // Compared as a plain condition so that a mismatch does not print whole binary files.
        EXPECT_TRUE(bytes == other->second) << path << " differs between runs";
    }
}

TEST_F(ArtgenOutput, ManifestListsEveryFileWithItsSize) {
    const auto manifest = nlohmann::json::parse(ReadFile(out_ / "manifest.json"));

    // Gathers each file the manifest names; the checks after the loops compare it with the
    // required names and with what is on disk.
    std::set<std::string> listed;
    for (const auto& entry : manifest.at("sprites")) {
        const std::string file = entry.at("file").get<std::string>();
        listed.insert(file);
        const Picture picture(out_ / file);
        ASSERT_TRUE(picture.Ok()) << file << " is not a readable PNG";
        // Cairo stores a picture without any transparent pixel as RGB; all others keep alpha.
        EXPECT_TRUE(picture.HasAlpha() || picture.IsOpaque()) << file;
        EXPECT_EQ(picture.Width(), entry.at("width").get<int>()) << file;
        EXPECT_EQ(picture.Height(), entry.at("height").get<int>()) << file;
    }
    for (const auto& entry : manifest.at("sounds")) {
        const std::string file = entry.at("file").get<std::string>();
        listed.insert(file);
        // A 44-byte header and then two bytes a sample: 1000 samples make a file of 2044 bytes.
        EXPECT_EQ(fs::file_size(out_ / file), 44 + 2 * entry.at("samples").get<std::size_t>())
            << file;
    }

    for (const std::string& name : RequiredSprites()) {
        EXPECT_EQ(listed.count("sprites/" + name + ".png"), 1U) << name << " not in the manifest";
    }
    for (const char* sound : kSounds) {
        EXPECT_EQ(listed.count(std::string("sounds/") + sound + ".wav"), 1U) << sound;
    }
    // Nothing written that the manifest does not mention.
    for (const auto& [path, bytes] : ReadTree(out_)) {
        if (path != "manifest.json") {
            EXPECT_EQ(listed.count(path), 1U) << path << " written but not listed";
        }
    }
}

// Mean premultiplied channel of an 8 x 8 grid of cells: the picture's layout at a glance.
std::vector<double> CellMeans(const Picture& picture) {
    // Four sums a cell, in the order blue, green, red, alpha, which is the byte order from the low
    // end of a pixel.
    std::vector<double> sums(8 * 8 * 4, 0.0);
    std::vector<int> counts(8 * 8, 0);
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            // Multiplying before dividing keeps the index in 0 to 7: in a picture 512 wide, x =
            // 511 gives 4088 / 512 = 7.
            const int cell = (y * 8 / picture.Height()) * 8 + x * 8 / picture.Width();
            const std::uint32_t pixel = picture.Pixel(x, y);
            for (int c = 0; c < 4; ++c) {
                sums[cell * 4 + c] += static_cast<double>((pixel >> (8U * c)) & 0xFFU);
            }
            ++counts[cell];
        }
    }
    for (std::size_t i = 0; i < sums.size(); ++i) {
        // A picture under 8 pixels across leaves some cells without pixels; the lower bound of 1
        // avoids dividing by zero.
        sums[i] /= std::max(1, counts[i / 4]);
    }
    return sums;
}

TEST_F(ArtgenOutput, LargePicturesAlsoComeDrawnAtHalfSize) {
    int halves = 0;
    for (const auto& entry : fs::directory_iterator(out_ / "sprites" / "half")) {
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const Picture half(entry.path());
        const Picture full(Sprite(name));
        ASSERT_TRUE(half.Ok() && full.Ok());
        // Odd sizes round up: 513 becomes 257.
        EXPECT_EQ(half.Width(), (full.Width() + 1) / 2);
        EXPECT_EQ(half.Height(), (full.Height() + 1) / 2);
        EXPECT_GE(std::max(full.Width(), full.Height()), 512) << "small pictures stay whole";
        // The same drawing, smaller: not a corner of it, nor another picture.
        const std::vector<double> a = CellMeans(half);
        const std::vector<double> b = CellMeans(full);
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Edges fall on different pixels at half size, so the means may differ by up to 24 of
            // 255.
            EXPECT_NEAR(a[i], b[i], 24.0) << "cell " << i / 4 << " channel " << i % 4;
        }
        ++halves;
    }
    EXPECT_TRUE(fs::exists(out_ / "sprites" / "half" / "background.png"));
    EXPECT_TRUE(fs::exists(out_ / "sprites" / "half" / "container.png"));
    EXPECT_FALSE(fs::exists(out_ / "sprites" / "half" / "food_1.png"));
    EXPECT_GT(halves, 0);
}

TEST_F(ArtgenOutput, FoodsAreRoundAndFillTheirSquare) {
    for (const char* family : kFamilies) {
        for (int tier = 1; tier <= kTiers; ++tier) {
            const std::string name = FoodName(tier, family);
            const Picture picture(Sprite(name));
            ASSERT_TRUE(picture.Ok()) << name;
            // The probe points below are fixed pixels and hold just for this size.
            ASSERT_EQ(picture.Width(), 256) << name;
            ASSERT_EQ(picture.Height(), 256) << name;
            ASSERT_TRUE(picture.HasAlpha()) << name;
            EXPECT_EQ(picture.Alpha(128, 128), 255) << name << " centre";
            // The disc reaches each side's middle but leaves the corners empty.
            for (const auto& [x, y] :
                 {std::pair{128, 6}, std::pair{128, 249}, std::pair{6, 128}, std::pair{249, 128}}) {
                EXPECT_EQ(picture.Alpha(x, y), 255) << name << " edge " << x << "," << y;
            }
            for (const auto& [x, y] :
                 {std::pair{3, 3}, std::pair{252, 3}, std::pair{3, 252}, std::pair{252, 252}}) {
                // (3, 3) is about 177 pixels from the centre, beyond a disc of radius 128, so it
                // must be fully clear.
                EXPECT_EQ(picture.Alpha(x, y), 0) << name << " corner " << x << "," << y;
            }
        }
    }
}

// ----- telling tiers apart -----

double Linear(double channel) {
    // Undoes the sRGB curve, giving light from 0 to 1. Dark values use the straight part: 10 / 255
    // = 0.039 is under the limit and gives 0.039 / 12.92 = 0.003.
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Encoded(double linear) {
    // The colour-blindness matrices can leave the 0 to 1 range, as pure red gives a blue of
    // -0.003882 under kProtanopia; clamping keeps the result within 0 to 255.
    const double c = std::clamp(linear, 0.0, 1.0);
    return 255.0 * (c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055);
}

struct Lab {
    double l = 0.0;
    double a = 0.0;
    double b = 0.0;
};

// Goes from linear sRGB through XYZ to CIE L*a*b*. Dividing by 0.95047 and 1.08883 scales the
// reference white to 1, so white comes out near l = 100, a = 0, b = 0 and greys have almost no a
// or b.
Lab ToLab(Colour c) {
    const double r = Linear(c.r);
    const double g = Linear(c.g);
    const double b = Linear(c.b);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    // The cube root grows too steeply near black, so small values take a straight line instead;
    // for 0 it gives 16 / 116, which makes l come out as 0.
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

// Straight-line distance in L*a*b*, known as CIE76: 0 for equal colours, about 100 between black
// and white.
double DeltaE(Colour a, Colour b) {
    const Lab p = ToLab(a);
    const Lab q = ToLab(b);
    return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) +
                     (p.b - q.b) * (p.b - q.b));
}

// How a colour looks without working red or green cones (Machado, Oliveira and Fernandes
// 2009, full severity), applied in linear RGB.
using Matrix = std::array<std::array<double, 3>, 3>;
constexpr Matrix kNormal = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
// Each row adds up to about 1 (0.367322 + 0.860646 - 0.227968 = 1), so greys and white pass almost
// unchanged.
constexpr Matrix kDeuteranopia = {{{0.367322, 0.860646, -0.227968},
                                   {0.280085, 0.672501, 0.047413},
                                   {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix kProtanopia = {{{0.152286, 1.052583, -0.204868},
                                 {0.114503, 0.786281, 0.099216},
                                 {-0.003882, -0.048116, 1.051998}}};

// Decodes, multiplies and encodes again, because the matrices hold for linear light and ToLab
// expects encoded channels.
Colour Seen(Colour c, const Matrix& m) {
    const std::array<double, 3> in = {Linear(c.r), Linear(c.g), Linear(c.b)};
    std::array<double, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        out[i] = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2];
    }
    return {Encoded(out[0]), Encoded(out[1]), Encoded(out[2])};
}

// Neighbours in the chain are what a player must tell apart at a glance, in grey and with
// red-green colour blindness too; any two tiers must still differ in full colour.
TEST_F(ArtgenOutput, TiersDifferInColourInGreyAndForRedGreenColourBlindness) {
    struct Sight {
        const char* name;
        const Matrix* matrix;
        double neighbours;  // least CIE76 colour difference between tier n and n + 1
    };
    const Sight sights[] = {{"normal sight", &kNormal, 35.0},
                            {"deuteranopia", &kDeuteranopia, 25.0},
                            {"protanopia", &kProtanopia, 25.0}};
    constexpr double kGreyNeighbours = 15.0;  // least difference in lightness (L*)
    // Lower than the 35 asked of neighbours, so it matters for tiers further apart in the chain.
    constexpr double kAnyTwo = 20.0;          // any two tiers, normal sight
    for (const char* family : kFamilies) {
        std::vector<Colour> colours;
        for (int tier = 1; tier <= kTiers; ++tier) {
            const Picture picture(Sprite(FoodName(tier, family)));
            ASSERT_TRUE(picture.Ok()) << FoodName(tier, family);
            colours.push_back(DominantColour(picture));
        }
        for (int t = 0; t + 1 < kTiers; ++t) {
            const std::string pair = FoodName(t + 1, family) + " and " + FoodName(t + 2, family);
            for (const Sight& sight : sights) {
                EXPECT_GT(
                    DeltaE(Seen(colours[t], *sight.matrix), Seen(colours[t + 1], *sight.matrix)),
                    sight.neighbours)
                    << pair << " look alike with " << sight.name;
            }
            // Lightness alone stands for the grey view, so two hues of equal brightness fail here
            // however different they look in colour.
            EXPECT_GT(std::abs(ToLab(colours[t]).l - ToLab(colours[t + 1]).l), kGreyNeighbours)
                << pair << " look alike in grey";
        }
        for (int a = 0; a < kTiers; ++a) {
            // Starts past a to take each pair once: 11 * 10 / 2 = 55 pairs a family.
            for (int b = a + 1; b < kTiers; ++b) {
                EXPECT_GT(DeltaE(colours[a], colours[b]), kAnyTwo)
                    << FoodName(a + 1, family) << " and " << FoodName(b + 1, family)
                    << " look alike";
            }
        }
    }
}

// The body rolls and the face stays level: the two layers must add up to the whole food.
TEST_F(ArtgenOutput, EachFoodHasABodyAndAnUprightFaceThatMakeTheWhole) {
    for (const char* family : kFamilies) {
        for (int tier = 1; tier <= kTiers; ++tier) {
            const std::string name = FoodName(tier, family);
            const Picture body(Sprite(name + "_body"));
            const Picture face(Sprite(name + "_face"));
            ASSERT_TRUE(body.Ok() && face.Ok()) << name;
            EXPECT_EQ(body.Alpha(128, 128), 255) << name << ": the body fills the disc";
            EXPECT_EQ(body.Alpha(3, 3), 0) << name;
            // The number sits below the middle, on the face layer only.
            int faceInk = 0;
            // The searched box is 56 by 60, or 3360 pixels; more than 600 of them must be fully
            // opaque.
            for (int y = 150; y < 210; ++y) {
                for (int x = 100; x < 156; ++x) {
                    faceInk += face.Alpha(x, y) == 255 ? 1 : 0;
                }
            }
            EXPECT_GT(faceInk, 600) << name << ": no number on the face layer";
            EXPECT_EQ(face.Alpha(128, 250), 0) << name << ": the face leaves the rim to the body";
            // The face is a layer over the body, not a second body.
            int faceCover = 0;
            // Samples one pixel in four, 128 * 128 = 16384 in all, so the limit of a third is 5461
            // samples.
            for (int y = 0; y < 256; y += 2) {
                for (int x = 0; x < 256; x += 2) {
                    faceCover += face.Alpha(x, y) > 0 ? 1 : 0;
                }
            }
            EXPECT_LT(faceCover, 128 * 128 / 3) << name;
        }
    }
}

// Reads a little-endian number; at + 3 must lie within bytes. The step through unsigned char keeps
// bytes from 0x80 up from being sign-extended over the higher ones. The bytes 44 AC 00 00 give
// 0xAC44, which is 44100.
std::uint32_t U32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

std::uint32_t U16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8U;
}

TEST_F(ArtgenOutput, SoundsAreShortAudibleMonoPcm) {
    for (const char* sound : kSounds) {
        const std::string bytes = ReadFile(out_ / "sounds" / (std::string(sound) + ".wav"));
        // The fixed offsets below need the whole 44-byte header, and a file of exactly 44 bytes
        // has no sound in it.
        ASSERT_GT(bytes.size(), 44U) << sound;
        EXPECT_EQ(bytes.substr(0, 4), "RIFF") << sound;
        // The RIFF size leaves out the tag and the size field itself, 8 bytes together.
        EXPECT_EQ(U32(bytes, 4), bytes.size() - 8) << sound;
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ") << sound;
        EXPECT_EQ(U32(bytes, 16), 16U) << sound;
        EXPECT_EQ(U16(bytes, 20), 1U) << sound << " not PCM";
        EXPECT_EQ(U16(bytes, 22), 1U) << sound << " not mono";
        EXPECT_EQ(U32(bytes, 24), 44100U) << sound;
        // Bytes a second: 44100 samples of 2 bytes on one channel.
        EXPECT_EQ(U32(bytes, 28), 44100U * 2) << sound;
        EXPECT_EQ(U16(bytes, 32), 2U) << sound;
        EXPECT_EQ(U16(bytes, 34), 16U) << sound;
        // At 36 because the 16-byte format chunk ends there (20 + 16), with no other chunk in
        // between.
        EXPECT_EQ(bytes.substr(36, 4), "data") << sound;
        const std::uint32_t dataBytes = U32(bytes, 40);
        ASSERT_EQ(dataBytes, bytes.size() - 44) << sound;

        const double seconds = dataBytes / 2.0 / 44100.0;
        EXPECT_GE(seconds, 0.03) << sound;
        EXPECT_LE(seconds, 2.5) << sound;
        int peak = 0;
        for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
            // The cast brings back the sign: 0xFFFF becomes -1. abs then works on int, where
            // -32768 has a positive counterpart.
            const auto sample = static_cast<std::int16_t>(U16(bytes, at));
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        EXPECT_GT(peak, 32767 / 3) << sound << " is nearly silent";
        // Touching full scale in either direction counts as clipping, since -32768 gives a peak of
        // 32768.
        EXPECT_LT(peak, 32767) << sound << " clips";
    }
}

TEST(ArtgenCommandLine, BadArgumentsFailWithAClearMessageAndTouchNothing) {
    // An ordinary file stands where the output folder should go; its content is compared at the
    // end to show that the failed run left it alone.
    const fs::path file = TempFolder("file");
    { std::ofstream(file) << "keep me"; }
    struct Case {
        std::string arguments;
        std::string message;
        int status;  // 2 bad arguments, 1 a failure at run time
    };
    // The first four rows are turned down while reading the arguments, with status 2. The last has
    // valid arguments and fails once the program finds a file at the path, with status 1.
    const std::vector<Case> cases = {
        {"", "--out is required", 2},
        {"--out", "--out: 1 required DIR missing", 2},
        {"--out=", "--out: 1 required DIR missing", 2},
        {"--colour red --out x", "not expected: red --colour", 2},
        {"--out '" + file.string() + "'", "not a folder", 1},
    };
    for (const Case& c : cases) {
        const RunResult result = RunArtgen(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments;
        EXPECT_NE(result.output.find(c.message), std::string::npos)
            << c.arguments << " printed: " << result.output;
    }
    EXPECT_EQ(ReadFile(file), "keep me");
    fs::remove(file);
}

}  // namespace
