// The content loader: strict checks with clear messages, field binding, references resolved
// once the whole scene or template instance exists, and the engine's scene and template glue.
#include <fstream>
#include <map>

#include "EngineFixture.h"
#include "engine/content/Content.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Button.h"

using engine::Color;
using engine::Component;
using engine::Content;
using engine::Fields;
using engine::GameObject;
using engine::Ref;
using engine::TemplateRef;
using engine::Vec2;
using engine::Vec3;
using enginetest::EngineTest;

namespace {

// Recorders reach this list without a pointer to the test. It outlives each engine, so the fixture
// empties it before a test, and tests empty it again to drop the notes of a scene they load only
// as preparation.
std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// The target for component references and button events: content can set clicks and call "Bump",
// which adds one.
class Counter : public Component {
public:
    int clicks = 0;
    std::vector<std::string>* calls = nullptr;  // set by a test to see calls after a destroy
    void Reflect(Fields& f) override {
        f.Field("clicks", clicks);
        // The method captures this, so it may run only while the component lives. The button test
        // checks that a click after the counter's destruction no longer calls it.
        f.Method("Bump", [this] {
            ++clicks;
            if (calls != nullptr) {
                calls->push_back("Bump");
            }
        });
    }
};

// One field of every kind content can set.
class Spawner : public Component {
public:
    int count = 3;
    // The "Level" fixture leaves this one out, so a test can see that an unset field keeps the
    // component's default.
    float speed = 1.5f;
    bool armed = false;
    std::string label = "none";
    Vec2 offset;
    Vec3 point;
    Color tint;
    Ref<GameObject> target;
    Ref<Counter> counter;
    TemplateRef blueprint;
    std::vector<TemplateRef> drops;
    // Not empty by default, so a loader that appended to the list instead of replacing it would
    // leave the 9 in front.
    std::vector<int> weights{9};
    std::vector<Ref<GameObject>> peers;
    // The order matters to the error table: the message for an unknown field lists the names as
    // they are bound here, beginning with count, speed.
    void Reflect(Fields& f) override {
        f.Field("count", count);
        f.Field("speed", speed);
        f.Field("armed", armed);
        f.Field("label", label);
        f.Field("offset", offset);
        f.Field("point", point);
        f.Field("tint", tint);
        f.Field("target", target);
        f.Field("counter", counter);
        f.Field("blueprint", blueprint);
        f.Field("drops", drops);
        f.Field("weights", weights);
        f.Field("peers", peers);
    }
};

// On load, notes its object, the active scene, which names it could find and its peer.
class Recorder : public Component {
public:
    std::vector<std::string> lookFor;
    Ref<GameObject> peer;
    void Reflect(Fields& f) override {
        f.Field("lookFor", lookFor);
        f.Field("peer", peer);
    }
    // Writes one note per object, for example "Spawn@Level peer Scoreboard". A name that cannot be
    // found yet, or a peer not yet resolved, changes the note, so comparing notes checks the state
    // of the scene at the moment the hook runs.
    void OnLoad() override {
        std::string note = GetGameObject().name + "@" + GetEngine().ActiveScene().name;
        for (const auto& name : lookFor) {
            if (GetEngine().Find(name) == nullptr) {
                note += " missing " + name;
            }
        }
        if (peer) {
            note += " peer " + peer->name;
        }
        Journal().push_back(note);
    }
};

// Its factory fails while armed: a build that breaks half-way.
bool gFlakyArmed = false;
// Has no behaviour of its own. The failure comes from its factory below, which returns null while
// armed.
class Flaky : public Component {};

// Content names component types by these strings. "Button", which the rows and the fixture also
// use, is not added here and has to be in the registry already.
void RegisterTestComponents(engine::ComponentRegistry& registry) {
    registry.Register<Counter>("Counter");
    registry.Register<Spawner>("Spawner");
    registry.Register<Recorder>("Recorder");
    // Reads the flag at each build, not at registration. A test can therefore load its content
    // while building works and arm the failure just before a scene load.
    registry.Register("Flaky", []() -> std::unique_ptr<Component> {
        return gFlakyArmed ? nullptr : std::make_unique<Flaky>();
    });
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    // The scenes and templates folders of a new temporary directory do not exist until the first
    // file in them is written.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::trunc) << text;
}

// Gives each test an engine that knows the test components, and helpers to load the fixture
// content and look components up.
class ContentTest : public EngineTest {
protected:
    ContentTest() {
        // The journal and the flag are global and outlive a test, so both are reset here.
        // Otherwise a test that stopped while armed would break the next one.
        Journal().clear();
        gFlakyArmed = false;
        // Must come before any Content::Load, which checks the component types in the files
        // against this registry.
        RegisterTestComponents(eng->Registry());
    }
    // Loads the checked-in fixture into the engine.
    void LoadFixture() {
        std::string error;
        auto content = Content::Load(std::string(GRUBTIDE_TEST_CONTENT_DIR) + "/loader",
                                     eng->Registry(), &error);
        ASSERT_NE(content, nullptr) << error;
        // The engine takes over the content. Tests reach it afterwards through eng->GetContent().
        eng->SetContent(std::move(content));
    }
    template <class T>
    T* Get(const char* objectName) {
        // Null both when no object has the name and when the object lacks the component, so
        // callers check the result before they use it.
        GameObject* o = eng->Find(objectName);
        return o != nullptr ? o->GetComponent<T>() : nullptr;
    }
};

// ----- errors -----

std::string Scene(const std::string& objects) {
    // objects is the JSON text of a whole array and is pasted in as it stands, so a row can also
    // pass broken content. The scene is always called "Good", the name that the base project
    // lists.
    return R"({"format": 1, "scene": "Good", "objects": )" + objects + "}";
}

// "Good" stands in the build list, so each row's set of files must still define that scene unless
// the row is about its absence.
const char* kProject = R"({"format": 1, "layers": {"Default": 0, "Food": 8},
                           "buildScenes": ["Good"]})";
// "Capsule" refers to "Scoreboard", which comes after it, so even the base needs references
// resolved after the whole scene is read.
const char* kGoodObjects = R"([
    {"name": "Capsule", "components": [{"type": "Spawner", "target": "Scoreboard"}],
     "children": [{"name": "Spawn"}]},
    {"name": "Scoreboard", "components": [{"type": "Counter"}]}])";
const char* kTemplate =
    R"({"format": 1, "template": "Food 1", "object": {"components": [{"type": "Counter"}]}})";

// A small scene with one Spawner entry on "Capsule" made of the given fields.
std::string SpawnerScene(const std::string& fields) {
    // The fields follow a comma, so at least one must be given or the JSON itself would be broken.
    // "Scoreboard" is there as a valid target for references.
    return Scene(R"([{"name": "Capsule", "components": [{"type": "Spawner", )" + fields +
                 R"(}]}, {"name": "Scoreboard", "components": [{"type": "Counter"}]}])");
}

// Each row takes a small content folder that loads, changes or adds a file and expects the load to
// give no content and a message that begins as written. The messages lead from file to object,
// component and field, so an author can find the spot.
TEST_F(ContentTest, LoaderErrorTableNamesFileObjectComponentAndFieldAndLoadsNothing) {
    struct Row {
        const char* name;
        // Keyed by path inside the content folder. A path of the base replaces that file, any
        // other path adds one.
        std::map<std::string, std::string> files;  // replace or add to the good base
        // Compared as a prefix only, so a row may stop early, for instance before the long list of
        // a component's fields.
        std::string expected;                      // the message after "<dir>/"
    };
    // The misspelt names in the rows are the point of them. An object is named by its path, as in
    // "Capsule/Spawn", or by its index when it has no name, as in "Capsule/#0"; a list element is
    // named by its index from 0, as in "weights[1]". For a duplicate scene or template the message
    // begins with the file that sorts later: "Good.json" after "Copy.json", and "Food 1.json"
    // after "Food 1 again.json", since a space sorts before a dot. In the first row, column 11 is
    // the end of "objects", where the missing comma is noticed.
    const std::vector<Row> rows = {
        {"broken JSON",
         {{"scenes/Good.json", "{\n  \"format\": 1,\n  \"scene\": \"Good\"\n  \"objects\": []\n}"}},
         "scenes/Good.json: broken JSON at line 4, column 11: syntax error while parsing object"},
        // Regression: a number past double's range threw out of Content::Load.
        {"number too large for JSON",
         {{"scenes/Good.json", SpawnerScene(R"("speed": 1e999)")}},
         "scenes/Good.json: broken JSON: number overflow parsing '1e999'"},
        {"duplicate JSON key",
         {{"scenes/Good.json", R"({"format": 1, "scene": "Good", "scene": "Bad", "objects": []})"}},
         "scenes/Good.json: duplicate key \"scene\""},
        {"missing format",
         {{"scenes/Good.json", R"({"scene": "Good", "objects": []})"}},
         "scenes/Good.json: missing \"format\""},
        {"unsupported format",
         {{"templates/Food 1.json", R"({"format": 2, "template": "Food 1", "object": {}})"}},
         "templates/Food 1.json: format 2 is not supported"},
        {"unknown component",
         {{"scenes/Good.json",
           Scene(R"([{"name": "Capsule", "components": [{"type": "Spawnr"}]}])")}},
         "scenes/Good.json: object \"Capsule\": component \"Spawnr\": unknown component type"},
        {"unknown field, in a child",
         {{"scenes/Good.json", Scene(R"([{"name": "Capsule", "children": [
                      {"name": "Spawn", "components": [{"type": "Spawner", "cuont": 3}]}]}])")}},
         "scenes/Good.json: object \"Capsule/Spawn\": component \"Spawner\": unknown field "
         "\"cuont\" (its fields: count, speed"},
        {"wrong type",
         {{"scenes/Good.json", SpawnerScene(R"("count": "three")")}},
         "scenes/Good.json: object \"Capsule\": component \"Spawner\": field \"count\": expected "
         "an integer, got \"three\""},
        {"bad vector length",
         {{"scenes/Good.json", SpawnerScene(R"("offset": [1, 2, 3])")}},
         "scenes/Good.json: object \"Capsule\": component \"Spawner\": field \"offset\": expected "
         "[x, y], got 3 numbers"},
        {"bad colour",
         {{"scenes/Good.json", SpawnerScene(R"("tint": [255, 0, 0])")}},
         "scenes/Good.json: object \"Capsule\": component \"Spawner\": field \"tint\": colour "
         "parts must be in 0..1, got 255"},
        {"bad list element",
         {{"scenes/Good.json", SpawnerScene(R"("weights": [1, 2.5])")}},
         "scenes/Good.json: object \"Capsule\": component \"Spawner\": field \"weights[1]\": "
         "expected an integer, got 2.5"},
        {"reference to a missing object",
         {{"scenes/Good.json", SpawnerScene(R"("target": "Nobody")")}},
         "scenes/Good.json: object \"Capsule\": component \"Spawner\": field \"target\": no object "
         "named \"Nobody\" in this scene"},
        {"component reference to an object without one",
         {{"scenes/Good.json", SpawnerScene(R"("counter": "Capsule")")}},
         "scenes/Good.json: object \"Capsule\": component \"Spawner\": field \"counter\": object "
         "\"Capsule\" has no component of type"},
        {"ambiguous reference",
         {{"scenes/Good.json",
           Scene(R"([{"name": "A", "components": [{"type": "Spawner", "target": "B"}]},
                     {"name": "B"}, {"name": "B"}])")}},
         "scenes/Good.json: object \"A\": component \"Spawner\": field \"target\": object name "
         "\"B\" is ambiguous: 2 objects have it"},
        {"event calling a missing method",
         {{"scenes/Good.json",
           Scene(R"([{"name": "Btn", "components": [{"type": "Button", "onClick": [
                      {"object": "Board", "component": "Counter", "method": "Bmp"}]}]},
                     {"name": "Board", "components": [{"type": "Counter"}]}])")}},
         "scenes/Good.json: object \"Btn\": component \"Button\": field \"onClick[0]\": component "
         "\"Counter\" has no method \"Bmp\" (it offers: Bump)"},
        {"event calling a missing component",
         {{"scenes/Good.json",
           Scene(R"([{"name": "Btn", "components": [{"type": "Button", "onClick": [
                      {"object": "Btn", "component": "Counter", "method": "Bump"}]}]}])")}},
         "scenes/Good.json: object \"Btn\": component \"Button\": field \"onClick[0]\": object "
         "\"Btn\" has no component \"Counter\""},
        {"unknown template",
         {{"scenes/Good.json", SpawnerScene(R"("drops": ["Food 1", "Food 9"])")}},
         "scenes/Good.json: object \"Capsule\": component \"Spawner\": field \"drops[1]\": unknown "
         "template \"Food 9\""},
        {"unknown layer",
         {{"scenes/Good.json", Scene(R"([{"name": "Capsule", "layer": "Fod"}])")}},
         "scenes/Good.json: object \"Capsule\": \"layer\": unknown layer \"Fod\""},
        {"unknown object key",
         {{"scenes/Good.json", Scene(R"([{"name": "Capsule", "positon": [1, 2]}])")}},
         "scenes/Good.json: object \"Capsule\": unknown key \"positon\""},
        {"object without a name",
         {{"scenes/Good.json", Scene(R"([{"name": "Capsule", "children": [{}, {"tag": "x"}]}])")}},
         "scenes/Good.json: object \"Capsule/#0\": missing \"name\""},
        {"duplicate scene name",
         {{"scenes/Copy.json", Scene("[]")}},
         "scenes/Good.json: scene \"Good\" is also defined in "},
        {"duplicate template name",
         {{"templates/Food 1 again.json", kTemplate}},
         "templates/Food 1.json: template \"Food 1\" is also defined in "},
        {"build scene without a file",
         {{"project.json", R"({"format": 1, "layers": {}, "buildScenes": ["Good", "Menu"]})"}},
         "project.json: \"buildScenes\": scene \"Menu\" has no file in scenes/"},
        {"two names for one layer",
         {{"project.json",
           R"({"format": 1, "layers": {"Food": 8, "Fruit": 8}, "buildScenes": ["Good"]})"}},
         "project.json: \"layers\": \"Food\" and \"Fruit\" both have number 8"},
        {"template reference found nowhere",
         {{"templates/Food 1.json",
           R"({"format": 1, "template": "Food 1",
               "object": {"components": [{"type": "Spawner", "target": "Ghost"}]}})"}},
         "templates/Food 1.json: object \"Food 1\": component \"Spawner\": field \"target\": no "
         "object named \"Ghost\" in this template or in any scene"},
    };

    const std::map<std::string, std::string> base = {
        {"project.json", kProject},
        {"scenes/Good.json", Scene(kGoodObjects)},
        {"templates/Food 1.json", kTemplate},
    };
    // Writes the base plus the given changes into a temporary folder and returns its path. The
    // caller removes it.
    auto writeDir = [&](const std::string& tag, const std::map<std::string, std::string>& extra) {
        const std::string dir = enginetest::TempDir("content-" + tag);
        // A copy, so one row's change cannot reach the next.
        auto files = base;
        for (const auto& [path, text] : extra) {
            files[path] = text;
        }
        for (const auto& [path, text] : files) {
            WriteFile(std::filesystem::path(dir) / path, text);
        }
        return dir;
    };

    // The base itself loads, so each row fails only through its own change.
    {
        const std::string dir = writeDir("base", {});
        std::string error;
        EXPECT_NE(Content::Load(dir, eng->Registry(), &error), nullptr) << error;
        std::filesystem::remove_all(dir);
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string dir = writeDir("row", row.files);
        std::string error;
        auto content = Content::Load(dir, eng->Registry(), &error);
        EXPECT_EQ(content, nullptr);
        // The message begins with the folder's own path, which is only known at run time and so is
        // put in front here.
        EXPECT_TRUE(error.starts_with(dir + "/" + row.expected)) << error;
        // All rows use the same tag. Removing the folder keeps an added file such as
        // scenes/Copy.json from turning up in a later row.
        std::filesystem::remove_all(dir);
    }
}

// ----- binding and references -----

TEST_F(ContentTest, SceneBindsEveryFieldKindAndResolvesReferencesAfterTheWholeScene) {
    LoadFixture();
    ASSERT_TRUE(eng->LoadSceneNow("Level"));
    const Content& content = *eng->GetContent();

    GameObject* capsule = eng->Find("Capsule");
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->tag, "Player");
    EXPECT_EQ(capsule->Layer(), 8);
    // Read from an object other than the capsule, so a loader that gave every object the same
    // layer would fail one of the two checks.
    EXPECT_EQ(eng->Find("PauseBtn")->Layer(), 5);
    EXPECT_EQ(capsule->GetTransform().LocalScale(), (Vec3{2.0f, 2.0f, 1.0f}));
    // The child's position is local: rotated by 90 degrees and scaled by 2 about its parent.
    const Vec3 spawn = eng->Find("Spawn")->GetTransform().Position();
    EXPECT_NEAR(spawn.x, 100.0f, 1e-3f);
    EXPECT_NEAR(spawn.y, 220.0f, 1e-3f);

    auto* s = capsule->GetComponent<Spawner>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count, 7);
    EXPECT_EQ(s->speed, 1.5f);  // unset: the component's default
    EXPECT_TRUE(s->armed);
    EXPECT_EQ(s->label, "dropper");
    EXPECT_EQ(s->offset, (Vec2{1.5f, -2.0f}));
    EXPECT_EQ(s->point, (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(s->tint, (Color{1.0f, 128.0f / 255.0f, 0.0f, 128.0f / 255.0f}));
    // "Scoreboard" comes later in the file than "Capsule".
    EXPECT_EQ(s->target.Get(), eng->Find("Scoreboard"));
    EXPECT_EQ(s->counter.Get(), Get<Counter>("Scoreboard"));
    // The same template object that the content holds, not a copy of it.
    EXPECT_EQ(s->blueprint.get, content.FindTemplate("Crate"));
    // The sizes are asserted before elements are read. An empty reference keeps its place in a
    // list: the third drop here and the second peer below are empty but counted.
    ASSERT_EQ(s->drops.size(), 3u);
    EXPECT_EQ(s->drops[0].Name(), "Crate");
    EXPECT_EQ(s->drops[1].Name(), "Crate Big");
    EXPECT_FALSE(s->drops[2]);
    EXPECT_EQ(s->weights, (std::vector<int>{3, 1}));
    ASSERT_EQ(s->peers.size(), 2u);
    EXPECT_EQ(s->peers[0].Get(), eng->Find("Scoreboard"));
    EXPECT_EQ(s->peers[1].Get(), nullptr);

    // An inactive object and a switched-off component are built as written.
    const auto& objects = eng->Objects();
    // Searches the engine's full object list for the inactive object. The component's own switch
    // is checked apart from the object's, since either could be off alone.
    auto hidden = std::find_if(objects.begin(), objects.end(),
                               [](const auto& o) { return o->name == "Hidden"; });
    ASSERT_NE(hidden, objects.end());
    EXPECT_FALSE((*hidden)->ActiveSelf());
    EXPECT_FALSE((*hidden)->GetComponent<Counter>()->Enabled());

    // Both content calls of the click reach the counter, in order; a destroyed target is skipped.
    auto* button = Get<engine::Button>("PauseBtn");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->onClick.PersistentCount(), 2u);
    auto* board = Get<Counter>("Scoreboard");
    std::vector<std::string> calls;
    // The vector belongs to the test and outlives the counter, so it can still be read once the
    // counter is gone.
    board->calls = &calls;
    EXPECT_TRUE(button->Click());
    // Two calls of "Bump" add 2, so content set clicks to 10 before the click.
    EXPECT_EQ(board->clicks, 12);
    eng->Destroy(board->GetGameObject());
    // Destruction is completed at the end of the frame. From here on board points to a deleted
    // component, so only calls may be read.
    Frames(1);
    // The click still counts as made although neither of its calls has a target any more. calls
    // stays at 2.
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(calls.size(), 2u);

    // Project settings from project.json.
    EXPECT_EQ(eng->NameToLayer("Food"), 8);
    EXPECT_EQ(eng->NameToLayer("Walls"), 6);
    // A layer name the project does not list gives -1.
    EXPECT_EQ(eng->NameToLayer("Water"), -1);
    EXPECT_EQ(content.Project().gravity, (Vec2{0.0f, -20.0f}));
    // Layer numbers in the order in which they are given, so neither the pairs nor the two numbers
    // in a pair are sorted.
    const std::vector<std::array<int, 2>> pairs = {{8, 5}, {6, 8}};
    EXPECT_EQ(content.Project().ignoreLayerPairs, pairs);
}

TEST_F(ContentTest, LoadHooksRunInFileOrderWithTheNewSceneActiveAndEveryObjectFound) {
    LoadFixture();
    // A different scene is active first, so the "@Level" in the notes can only come from a switch
    // made before the hooks run.
    ASSERT_TRUE(eng->LoadSceneNow("Second"));
    // Drops whatever loading "Second" may have noted, so only the requested load is compared.
    Journal().clear();
    eng->LoadScene("Level");
    EXPECT_TRUE(Journal().empty());  // a requested load waits for the frame boundary
    EXPECT_EQ(eng->ActiveScene().name, "Second");
    Frames(1);
    // A child comes right after its parent and before the next top-level object. "Spawn" already
    // has "Scoreboard" as its peer although that hook runs last, and no note says "missing", so
    // all objects exist before the first hook runs.
    const std::vector<std::string> expected = {
        "Capsule@Level",
        "Spawn@Level peer Scoreboard",
        "PauseBtn@Level",
        "Scoreboard@Level",
    };
    EXPECT_EQ(Journal(), expected);
}

TEST_F(ContentTest, TemplateCopiesAreNamedCloneWithIndependentComponentsAndOwnReferences) {
    LoadFixture();
    // The template's lid refers to "Anchor", which is found in this scene. In "Level", which has
    // none, building the template fails, as a test below checks.
    ASSERT_TRUE(eng->LoadSceneNow("Second"));
    // Two copies, because one alone could not show whether components or references are shared
    // between them.
    GameObject* a = eng->Instantiate("Crate", {10.0f, 20.0f, 0.0f});
    GameObject* b = eng->Instantiate("Crate", {30.0f, 40.0f, 0.0f});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    for (GameObject* copy : {a, b}) {
        SCOPED_TRACE(copy->Id());
        EXPECT_EQ(copy->name, "Crate(Clone)");
        EXPECT_EQ(copy->tag, "Box");
        EXPECT_EQ(copy->Layer(), 8);
        ASSERT_EQ(copy->GetTransform().Children().size(), 1u);
        GameObject* lid = copy->GetTransform().Children()[0];
        EXPECT_EQ(lid->name, "Lid");
        auto* ls = lid->GetComponent<Spawner>();
        // Names inside the template mean this instance; other names, the active scene.
        EXPECT_EQ(ls->target.Get(), copy);
        EXPECT_EQ(ls->counter.Get(), copy->GetComponent<Counter>());
        ASSERT_EQ(ls->peers.size(), 2u);
        EXPECT_EQ(ls->peers[0].Get(), lid);
        EXPECT_EQ(ls->peers[1].Get(), eng->Find("Anchor"));
        // Checked on the copy's root as well: its counter reference must lead to its own component
        // and not to the other copy's.
        EXPECT_EQ(copy->GetComponent<Spawner>()->counter.Get(), copy->GetComponent<Counter>());
    }
    EXPECT_EQ(a->GetTransform().Position(), (Vec3{10.0f, 20.0f, 0.0f}));
    // The position given to Instantiate moves the root, and the child follows with its local
    // offset: 20 + 5 = 25.
    EXPECT_EQ(a->GetTransform().Children()[0]->GetTransform().Position(),
              (Vec3{10.0f, 25.0f, 0.0f}));
    // The other copy keeps 1, the count it was built with, so the two do not share a component.
    a->GetComponent<Counter>()->clicks = 50;
    EXPECT_EQ(b->GetComponent<Counter>()->clicks, 1);

    // Templates name each other and themselves: refs point at templates, not at objects.
    const TemplateRef big = a->GetComponent<Spawner>()->blueprint;
    EXPECT_EQ(big.get, eng->GetContent()->FindTemplate("Crate Big"));
    // Instantiate takes a template reference as well as a name. The template of this copy names
    // itself as its blueprint, which works because the reference leads to the template and does
    // not build another copy.
    GameObject* c = eng->Instantiate(big, {});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, "Crate Big(Clone)");
    EXPECT_EQ(c->GetComponent<Spawner>()->blueprint, big);
}

TEST_F(ContentTest, TemplateWhoseSceneReferenceIsMissingBuildsNothing) {
    LoadFixture();
    ASSERT_TRUE(eng->LoadSceneNow("Level"));  // has no "Anchor"
    // The missing name is found out on the child, when part of the copy may already exist. The
    // count must be the same afterwards, so nothing of it may stay behind.
    const size_t before = eng->Objects().size();
    engine::LogCapture log;
    EXPECT_EQ(eng->Instantiate("Crate", {}), nullptr);
    EXPECT_EQ(eng->Objects().size(), before);
    // One failure gives one line. It names the template's file and the path inside the template,
    // "Crate/Lid", rather than the copy.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Texts()[0].find("templates/Crate.json: object \"Crate/Lid\": component "
                                  "\"Spawner\": field \"peers[1]\": no object named \"Anchor\""),
              std::string::npos)
        << log.Texts()[0];
}

// ----- scene loads -----

TEST_F(ContentTest, FailedSceneLoadsLeaveTheOldSceneIntact) {
    LoadFixture();
    ASSERT_TRUE(eng->LoadSceneNow("Level"));
    // A Ref turns false once its object is destroyed. It shows that this very capsule survived,
    // which a search by name could not tell from one that was built again.
    Ref<GameObject> capsule = eng->Find("Capsule");
    const size_t objects = eng->Objects().size();
    // Each load makes its own checks on what the call returns. The loop then checks the same thing
    // for all of them: the old scene is untouched and something was logged.
    struct Case {
        const char* name;
        std::function<void()> load;
    };
    const std::vector<Case> cases = {
        {"unknown name now", [&] { EXPECT_FALSE(eng->LoadSceneNow("Nope")); }},
        {"unknown name requested", [&] { EXPECT_EQ(eng->LoadScene("Nope"), nullptr); }},
        {"build index out of range", [&] { EXPECT_EQ(eng->LoadScene(7), nullptr); }},
        {"build that fails half-way",
         [&] {
             // Armed from the request until after the frame, because the scene is built at the
             // frame boundary and not inside LoadScene.
             gFlakyArmed = true;
             auto op = eng->LoadScene("Fragile");
             // The name is known, so the request is accepted and the failure only comes with the
             // build. The operation must still report done, or a caller waiting for it would wait
             // for ever.
             ASSERT_NE(op, nullptr);
             Frames(1);
             EXPECT_TRUE(op->IsDone());
             gFlakyArmed = false;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The load of "Level" and earlier cases may have left notes. Without this the check for an
        // empty journal would not speak about this case alone.
        Journal().clear();
        engine::LogCapture log;
        c.load();
        // Gives a load that was wrongly accepted the frame it needs to happen, so the checks below
        // would notice it.
        Frames(1);
        EXPECT_EQ(eng->ActiveScene().name, "Level");
        EXPECT_TRUE(capsule);
        EXPECT_EQ(eng->Objects().size(), objects);
        EXPECT_EQ(eng->Find("Before"), nullptr);
        EXPECT_TRUE(Journal().empty());  // no load hook of a half-built scene ran
        EXPECT_FALSE(log.Lines().empty());
    }
}

TEST_F(ContentTest, SceneLoadsByNameAndIndexKeepObjectsMarkedToSurvive) {
    LoadFixture();
    ASSERT_TRUE(eng->LoadSceneNow("Level"));
    EXPECT_EQ(eng->ActiveScene().buildIndex, 0);
    // One survivor is made in code and one comes from the scene, so the mark is tested on both
    // kinds of object.
    GameObject& manager = eng->CreateObject("Manager");
    eng->DontDestroyOnLoad(manager);
    GameObject* scoreboard = eng->Find("Scoreboard");
    eng->DontDestroyOnLoad(*scoreboard);
    Ref<GameObject> kept = scoreboard;
    Ref<GameObject> dropped = eng->Find("Capsule");

    // Indices follow the project's build list, counted from 0: "Level" is 0 and "Second" is 1.
    auto op = eng->LoadScene(1);
    ASSERT_NE(op, nullptr);
    Frames(1);
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(eng->ActiveScene().name, "Second");
    EXPECT_EQ(eng->ActiveScene().buildIndex, 1);
    // The unmarked capsule goes with its scene, while both marked objects live on. For the manager
    // the address is compared, so a new object of the same name would not pass.
    EXPECT_FALSE(dropped);
    EXPECT_TRUE(kept);
    EXPECT_EQ(eng->Find("Manager"), &manager);
    EXPECT_NE(eng->Find("Anchor"), nullptr);

    // Goes back by name and gets the same build index as before. The mark holds for more than one
    // load: kept is still valid after this second one, while "Anchor", which was not marked, is
    // gone.
    ASSERT_NE(eng->LoadScene("Level"), nullptr);
    Frames(1);
    EXPECT_EQ(eng->ActiveScene().name, "Level");
    EXPECT_EQ(eng->ActiveScene().buildIndex, 0);
    EXPECT_TRUE(kept);
    EXPECT_EQ(eng->Find("Anchor"), nullptr);

    // A scene outside the build list loads by name and has no build index.
    ASSERT_TRUE(eng->LoadSceneNow("Fragile"));
    EXPECT_EQ(eng->ActiveScene().buildIndex, -1);
}

// A gate that answers false holds a requested load: the old scene plays on, frame after frame,
// and the load completes at the end of the first frame the gate opens. Loads made now pass.
TEST_F(ContentTest, AClosedGateHoldsARequestedLoadUntilItOpens) {
    LoadFixture();
    ASSERT_TRUE(eng->LoadSceneNow("Level"));
    bool open = false;
    // The engine keeps this function and asks it again later, and it captures open by reference.
    // That is why the gate is taken out before the test ends: open dies there, while the engine
    // lives on in the fixture.
    eng->SetSceneLoadGate([&] { return open; });
    auto op = eng->LoadScene("Second");
    ASSERT_NE(op, nullptr);
    // Without the gate one frame would be enough for the load.
    Frames(5);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(eng->ActiveScene().name, "Level");
    EXPECT_NE(eng->Find("Capsule"), nullptr);
    // The waiting request is neither carried out nor dropped by this load. Once the gate opens,
    // "Second" replaces "Fragile", although the request was made while "Level" was active.
    ASSERT_TRUE(eng->LoadSceneNow("Fragile"));  // not held
    EXPECT_EQ(eng->ActiveScene().name, "Fragile");
    open = true;
    Frames(1);
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(eng->ActiveScene().name, "Second");
    eng->SetSceneLoadGate(nullptr);
}

}  // namespace
