/*
 * Turns the JSON definitions of a scene's or template's objects into a verdict or into staged
 * objects. A Tree works in passes that build on each other: Parse flattens the nested definitions
 * into specs and sorts their names, MakeComponents creates the components and has them read their
 * fields, and ResolveChecked or ResolveBuilt settles the references gathered in pending.
 * References wait for the last pass because a field may name an object that comes later in the
 * file. An object's index in specs is also its index in componentsOf and, in a build, in the
 * staged list. The first problem becomes the error text and ends the run.
 */
#include "engine/content/ContentTree.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <span>

#include "engine/content/Content.h"
#include "engine/content/ContentFields.h"
#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"

namespace engine::content {

namespace {

// Taken from FieldReader, so that the lookups here and the reader spell these keys alike.
constexpr std::string_view kTypeKey = FieldReader::kTypeKey;
constexpr std::string_view kEnabledKey = FieldReader::kEnabledKey;

// One parsed object in a flat list. parent is an index into that same list, -1 for a root, and the
// other defaults are what an object gets when its definition leaves the key out.
struct ObjectSpec {
    const Json* def = nullptr;
    int parent = -1;
    // Views into the content's own JSON (or the template's name), which outlives every build:
    // the object is the first to need a copy.
    std::string_view name;
    std::string_view tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position;
    float rotation = 0.0f;
    Vec3 scale{1.0f, 1.0f, 1.0f};
};

// The name of a type for messages. When demangling fails the raw name is used, so the message
// still has something to show.
std::string Demangle(const char* name) {
    int status = 0;
    // Given no buffer, the demangler allocates one, so s must copy the text before the free below.
    // On failure out is null, and freeing null does nothing.
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string s = (status == 0 && out != nullptr) ? out : name;
    std::free(out);  // NOLINT(cppcoreguidelines-no-malloc): the demangler allocates with malloc
    return s;
}

// What a tree's walks keep, reused from one build to the next: a template is built every time
// a copy is made, and a build that asks the heap for nothing but the objects it makes leaves
// active play alone.
struct TreeStorage {
    // Parents come before their children, so a parent's index is the lower one.
    std::vector<ObjectSpec> specs;
    std::vector<std::pair<std::string_view, int>> names;  // sorted by name, then index
    std::vector<Component*> components;                   // every object's, in file order
    std::vector<std::pair<size_t, size_t>> componentsOf;  // per object: first, count
    std::vector<std::unique_ptr<Component>> throwaway;    // check only
    // References gathered while fields are read, settled once all components exist.
    std::vector<PendingRef> pending;
    std::vector<std::string_view> declared;
    // Scratch for ResolveBuilt: the components of the object a call names.
    std::vector<Component*> targets;
    bool inUse = false;
    // Empties the lists but keeps the vectors' capacity, which is what spares the next build the
    // allocations. The components of a check are destroyed here. inUse is left to the lease.
    void Clear() {
        specs.clear();
        names.clear();
        components.clear();
        componentsOf.clear();
        throwaway.clear();
        pending.clear();
        declared.clear();
        targets.clear();
    }
};

// This thread's storage, or a fresh one while it is taken (a build that starts another).
class StorageLease {
public:
    StorageLease() {
        static thread_local TreeStorage shared;
        if (shared.inUse) {
            own_ = std::make_unique<TreeStorage>();
            storage_ = own_.get();
        } else {
            storage_ = &shared;
        }
        // Cleared on taking and again on release: the lists hold views and raw pointers that must
        // not be met by a later tree.
        storage_->Clear();
        storage_->inUse = true;
    }
    ~StorageLease() {
        storage_->Clear();
        storage_->inUse = false;
    }
    // A copy would clear the storage and mark it free while the first lease still uses it.
    StorageLease(const StorageLease&) = delete;
    StorageLease& operator=(const StorageLease&) = delete;
    TreeStorage& operator*() const { return *storage_; }

private:
    std::unique_ptr<TreeStorage> own_;
    TreeStorage* storage_ = nullptr;
};

// Keeps references to its arguments, so the content, file, storage and staged list must outlive
// it. Meant for one run: a second Parse would append to the specs already there.
class Tree {
public:
    // staged: where built objects go (null for a check).
    Tree(const Content& content, const TreeFile& file, TreeStorage& storage,
         std::vector<std::unique_ptr<GameObject>>* staged)
        : content_(content), file_(file), s_(storage), staged_(staged) {}

    bool Parse();
    // Creates the components (on staged objects when engine is given, else throwaway ones)
    // and reads their fields.
    bool MakeComponents(Engine* engine);
    bool ResolveChecked(const NameSet& outsideNames);
    bool ResolveBuilt(Engine& engine);

    [[nodiscard]] bool Failed() const { return !error_.empty(); }
    [[nodiscard]] const std::string& Error() const { return error_; }
    // The set owns its strings, so the names are copied out of the views. Two objects with one
    // name are allowed and become one entry; only a reference to such a name is an error.
    void AddNames(NameSet& names) const {
        for (const auto& [name, index] : s_.names) {
            names.emplace(name);
        }
    }

    // "<file>: object "<path>": component "<type>": "
    [[nodiscard]] std::string Where(int object, std::string_view component = {}) const;
    // Keeps the first problem and drops later ones. Failed() is simply a non-empty error_, so
    // there is no separate flag to keep in step.
    void Fail(const std::string& where, const std::string& problem) {
        if (error_.empty()) {
            error_ = where + problem;
        }
    }

private:
    // "Capsule/Spawn": the object's name after its parents', for messages.
    [[nodiscard]] std::string PathOf(int object) const;
    // The lambda captures nothing and gets the tree as a plain pointer, so the location text is
    // only put together when a message asks for it. The Place points back at this tree and must
    // not be used after it.
    [[nodiscard]] Place PlaceOf(int object, std::string_view component) const {
        return Place{[](const void* tree, int o, std::string_view c) {
                         return static_cast<const Tree*>(tree)->Where(o, c);
                     },
                     this, object, component};
    }
    void ParseObject(const Json& def, int parent, size_t index);
    // The tree's objects with this name: their first entry in names and how many.
    struct Found {
        // An index into specs, not a position in names: the lowest index with that name, or -1
        // when there is none.
        int first = -1;
        size_t count = 0;
    };
    // Binary search by name alone, so names must already be sorted; the 0 in the search pair is
    // never compared. With (Crate, 4), (Door, 2), (Door, 5), the name Door gives first 2 and count
    // 2, and Key gives first -1 and count 0.
    [[nodiscard]] Found Named(std::string_view name) const {
        const auto range = std::equal_range(
            s_.names.begin(), s_.names.end(), std::pair<std::string_view, int>(name, 0),
            [](const auto& a, const auto& b) { return a.first < b.first; });
        return range.first == range.second
                   ? Found{}
                   : Found{range.first->second, static_cast<size_t>(range.second - range.first)};
    }
    // Objects get their components one after another, so each object's lie side by side in the
    // shared list: {3, 2} means entries 3 and 4. The span is good only until components grows.
    [[nodiscard]] std::span<Component* const> ComponentsOf(int object) const {
        const auto [first, count] = s_.componentsOf[static_cast<size_t>(object)];
        return {s_.components.data() + first, count};
    }
    [[nodiscard]] std::string Missing(const PendingRef& p) const {
        return file_.isTemplate
                   ? "no object named " + Quoted(p.target) + " in this template or in any scene"
                   : "no object named " + Quoted(p.target) + " in this scene";
    }
    // The method a call names, on the first component of the call's type among targets.
    // False (with an error) when there is no such component or it offers no such method.
    bool FindMethod(const PendingRef& p, std::span<Component* const> targets,
                    std::function<void()>* call, Component** target);

    const Content& content_;
    const TreeFile& file_;
    TreeStorage& s_;
    std::vector<std::unique_ptr<GameObject>>* staged_;
    std::string error_;
};

// Climbs by parent index. It ends because a parent's index is always lower than its child's.
std::string Tree::PathOf(int object) const {
    const ObjectSpec& spec = s_.specs[static_cast<size_t>(object)];
    return spec.parent < 0 ? std::string(spec.name)
                           : PathOf(spec.parent) + "/" + std::string(spec.name);
}

// A negative object or an empty component leaves that part out, down to just the file name.
std::string Tree::Where(int object, std::string_view component) const {
    std::string s = std::string(file_.file) + ": ";
    if (object >= 0) {
        s += "object " + Quoted(PathOf(object)) + ": ";
    }
    if (!component.empty()) {
        s += "component " + Quoted(component) + ": ";
    }
    return s;
}

bool Tree::Parse() {
    if (file_.isTemplate) {
        ParseObject(*file_.root, -1, 0);
    } else {
        for (size_t i = 0; i < file_.objects->size() && !Failed(); ++i) {
            ParseObject((*file_.objects)[i], -1, i);
        }
    }
    // Indexed only once every spec is there. Sorting the pairs puts equal names side by side with
    // the lowest index first, which Named relies on.
    for (size_t i = 0; i < s_.specs.size(); ++i) {
        s_.names.emplace_back(s_.specs[i].name, static_cast<int>(i));
    }
    std::sort(s_.names.begin(), s_.names.end());
    return !Failed();
}

// Checks one definition, appends its spec, then recurses into the children. This order puts
// parents ahead of children in specs, and MakeComponents needs that to find the parent already
// made. A definition with a problem of its own adds no spec.
void Tree::ParseObject(const Json& def, int parent, size_t index) {
    // Messages only: the texts are made when something is wrong.
    auto whereUnnamed = [&] {
        // An object without a usable name is shown by its position among its siblings, from 0: the
        // second child of Capsule is "Capsule/#1".
        const std::string unnamed =
            (parent < 0 ? "" : PathOf(parent) + "/") + "#" + std::to_string(index);
        return std::string(file_.file) + ": object " + Quoted(unnamed) + ": ";
    };
    if (!def.is_object()) {
        Fail(whereUnnamed(), "expected an object, got " + Show(def));
        return;
    }
    ObjectSpec spec;
    spec.def = &def;
    spec.parent = parent;
    auto nameIt = def.find("name");
    if (nameIt != def.end()) {
        if (!nameIt->is_string() || nameIt->get_ref<const std::string&>().empty()) {
            Fail(whereUnnamed(), "\"name\" must be a non-empty string, got " + Show(*nameIt));
            return;
        }
        spec.name = nameIt->get_ref<const std::string&>();
    } else if (file_.isTemplate && parent < 0) {
        spec.name = file_.rootName;
    } else {
        Fail(whereUnnamed(), "missing \"name\"");
        return;
    }
    // The spec is not in specs yet, so PathOf can only give the parent's path and the object's own
    // name is added by hand.
    auto where = [&] {
        const std::string path = (parent < 0 ? "" : PathOf(parent) + "/") + std::string(spec.name);
        return std::string(file_.file) + ": object " + Quoted(path) + ": ";
    };
    // Without this a misspelt key would be passed over and the default used with no message.
    if (std::string key = UnknownKey(def, {"name", "tag", "layer", "active", "position", "rotation",
                                           "scale", "components", "children"});
        !key.empty()) {
        Fail(where(), "unknown key " + Quoted(key));
        return;
    }
    // A missing key leaves the default in spec. After a first failure the remaining reads do
    // nothing, so one check after the last of them is enough.
    auto read = [&](const char* key, auto&& reader) {
        auto it = def.find(key);
        if (it != def.end() && !Failed()) {
            if (std::string problem = reader(*it); !problem.empty()) {
                Fail(where(), Quoted(key) + ": " + problem);
            }
        }
    };
    read("tag", [&](const Json& j) {
        if (!j.is_string()) {
            return "expected a string, got " + Show(j);
        }
        spec.tag = j.get_ref<const std::string&>();
        return std::string();
    });
    read("layer",
         [&](const Json& j) { return ReadLayer(j, content_.Project().layers, spec.layer); });
    read("active", [&](const Json& j) { return ReadBool(j, spec.active); });
    read("position", [&](const Json& j) { return ReadVec3(j, spec.position); });
    read("rotation", [&](const Json& j) { return ReadFloat(j, spec.rotation); });
    read("scale", [&](const Json& j) { return ReadScale(j, spec.scale); });
    // Only the shape is checked here, so that the loops over both lists can count on an array. The
    // entries themselves are checked when they are reached.
    for (const char* list : {"components", "children"}) {
        read(list, [](const Json& j) {
            return j.is_array() ? std::string() : "expected a list, got " + Show(j);
        });
    }
    if (Failed()) {
        return;
    }
    // Children get an index and not a pointer, because specs may move its elements as the
    // recursion adds to it.
    const int self = static_cast<int>(s_.specs.size());
    s_.specs.push_back(std::move(spec));
    if (auto it = def.find("children"); it != def.end()) {
        for (size_t i = 0; i < it->size() && !Failed(); ++i) {
            ParseObject((*it)[i], self, i);
        }
    }
}

// Makes all the objects first, then the components in file order, so the whole hierarchy stands
// before any field is read. It stops at the first problem and leaves what it has made to its
// owner: the storage in a check, the staged list in a build.
bool Tree::MakeComponents(Engine* engine) {
    const ComponentRegistry& registry = content_.Registry();
    s_.componentsOf.assign(s_.specs.size(), {0, 0});
    if (engine != nullptr) {
        staged_->reserve(staged_->size() + s_.specs.size());  // one allocation, not one a doubling
        for (const ObjectSpec& spec : s_.specs) {
            auto o = engine->NewStagedObject(std::string(spec.name));
            o->tag = spec.tag;
            o->SetLayer(spec.layer);
            o->SetActive(spec.active);
            Transform& t = o->GetTransform();
            // The staged list was empty at the start, so a spec's index is its object's index too,
            // and the parent is already in it. The local values are set after the parent, so the
            // file's values are the ones that stay.
            if (spec.parent >= 0) {
                t.SetParent((*staged_)[static_cast<size_t>(spec.parent)].get(), false);
            }
            t.SetLocalPosition(spec.position);
            t.SetLocalRotation(spec.rotation);
            t.SetLocalScale(spec.scale);
            staged_->push_back(std::move(o));
        }
    }
    for (size_t i = 0; i < s_.specs.size(); ++i) {
        const int object = static_cast<int>(i);
        // Set before looking for a list, so an object without components has a valid empty range.
        s_.componentsOf[i].first = s_.components.size();
        auto list = s_.specs[i].def->find("components");
        if (list == s_.specs[i].def->end()) {
            continue;
        }
        for (size_t j = 0; j < list->size(); ++j) {
            const Json& def = (*list)[j];
            // Until the type is known, an entry can only be named by its position, from 0.
            auto whereEntry = [&] {
                return Where(object) + "component #" + std::to_string(j) + ": ";
            };
            if (!def.is_object()) {
                Fail(whereEntry(), "expected {\"type\": ..., fields...}, got " + Show(def));
                return false;
            }
            auto typeIt = def.find(kTypeKey);
            if (typeIt == def.end()) {
                Fail(whereEntry(), "missing \"type\"");
                return false;
            }
            if (!typeIt->is_string()) {
                Fail(whereEntry(), "\"type\" must be a component name, got " + Show(*typeIt));
                return false;
            }
            const std::string& type = typeIt->get_ref<const std::string&>();
            std::unique_ptr<Component> c = registry.Create(type);
            if (c == nullptr) {
                // Create gives null in two cases, told apart by Has: the registry does not know
                // the type, or it knows it but got no component.
                Fail(Where(object, type), registry.Has(type)
                                              ? std::string("could not be created")
                                              : std::string("unknown component type"));
                return false;
            }
            // Done before AddComponent on purpose: with no object attached, SetEnabled changes the
            // flag alone and the engine is not notified.
            if (auto en = def.find(kEnabledKey); en != def.end()) {
                bool enabled = true;
                if (std::string problem = ReadBool(*en, enabled); !problem.empty()) {
                    Fail(Where(object, type), "\"enabled\": " + problem);
                    return false;
                }
                c->SetEnabled(enabled);
            }
            // Taken before ownership moves away. The component itself stays where it is when the
            // owning list grows, so the pointer holds until the owner lets go.
            Component* raw = c.get();
            if (engine != nullptr) {
                (*staged_)[i]->AddComponent(std::move(c));  // staged: no hooks run yet
            } else {
                s_.throwaway.push_back(std::move(c));
            }
            s_.components.push_back(raw);
            ++s_.componentsOf[i].second;
            // The reader works with this tree's pending list and error text, which is why Failed()
            // below covers what went wrong inside Reflect.
            FieldReader reader(content_, PlaceOf(object, type), def, s_.pending, error_,
                               s_.declared);
            raw->Reflect(reader);
            // Has to follow Reflect: which keys are unknown can be told only after the component
            // has named its fields.
            reader.CheckUnknownFields();
            if (Failed()) {
                return false;
            }
        }
    }
    return true;
}

// Uses Reflect a second way, with a MethodFinder in place of a reader. Only the first match by
// type counts: if it lacks the method, a later component of the same type is not tried. call and
// target are written on success only.
bool Tree::FindMethod(const PendingRef& p, std::span<Component* const> targets,
                      std::function<void()>* call, Component** target) {
    for (Component* c : targets) {
        // A template may refer to an object in the running scene, where a removed component can
        // still be listed until the end of the frame.
        if (c->TypeName() != p.callComponent || c->IsRemoved()) {
            continue;
        }
        MethodFinder finder(p.callMethod);
        c->Reflect(finder);
        if (!finder.found) {
            // A second walk in listing mode, needed only to tell the author of the content which
            // methods there are.
            MethodFinder lister(p.callMethod, true);
            c->Reflect(lister);
            Fail(p.Where(),
                 "component " + Quoted(p.callComponent) + " has no method " + Quoted(p.callMethod) +
                     (lister.names.empty() ? " (it offers none)"
                                           : " (it offers: " + JoinNames(lister.names) + ")"));
            return false;
        }
        *call = std::move(finder.found);
        *target = c;
        return true;
    }
    Fail(p.Where(), "object " + Quoted(p.target) + " has no component " + Quoted(p.callComponent));
    return false;
}

// Tests each reference without binding it. The tree's own objects are looked up before
// outsideNames, so a name used twice inside a template is ambiguous even if a scene has it too.
bool Tree::ResolveChecked(const NameSet& outsideNames) {
    for (const PendingRef& p : s_.pending) {
        const Found found = Named(p.target);
        if (found.count == 0) {
            if (file_.isTemplate && outsideNames.contains(p.target)) {
                continue;  // a scene object: checked when an instance is built
            }
            Fail(p.Where(), Missing(p));
            return false;
        }
        if (found.count > 1) {
            Fail(p.Where(), "object name " + Quoted(p.target) + " is ambiguous: " +
                                std::to_string(found.count) + " objects have it");
            return false;
        }
        const auto targets = ComponentsOf(found.first);
        // A reference to a plain object needs nothing beyond the unique name already found.
        if (p.kind == PendingRef::Kind::Component) {
            if (std::none_of(targets.begin(), targets.end(),
                             [&](const Component* c) { return p.slot.accepts(c); })) {
                Fail(p.Where(), "object " + Quoted(p.target) + " has no component of type " +
                                    Demangle(p.slot.typeName));
                return false;
            }
        } else if (p.kind == PendingRef::Kind::Call) {
            // Both results are dropped: finding the method is the whole test.
            std::function<void()> call;
            Component* target = nullptr;
            if (!FindMethod(p, targets, &call, &target)) {
                return false;
            }
        }
    }
    return true;
}

// Binds each reference for real. The tree's own objects come first and only a template goes on to
// ask the engine, so a copy refers to its own parts even when the active scene has objects of the
// same name.
bool Tree::ResolveBuilt(Engine& engine) {
    for (const PendingRef& p : s_.pending) {
        GameObject* object = nullptr;
        if (const Found found = Named(p.target); found.count > 0) {
            if (found.count > 1) {
                Fail(p.Where(), "object name " + Quoted(p.target) + " is ambiguous");
                return false;
            }
            object = (*staged_)[static_cast<size_t>(found.first)].get();
        } else if (file_.isTemplate) {
            object = engine.Find(p.target);
        }
        if (object == nullptr) {
            Fail(p.Where(), file_.isTemplate ? "no object named " + Quoted(p.target) +
                                                   " in the template or the active scene"
                                             : Missing(p));
            return false;
        }
        switch (p.kind) {
            case PendingRef::Kind::Object:
                *p.object = object;
                break;
            case PendingRef::Kind::Component:
                if (!p.slot.bind(p.slot.ref, object)) {
                    Fail(p.Where(), "object " + Quoted(p.target) + " has no component of type " +
                                        Demangle(p.slot.typeName));
                    return false;
                }
                break;
            case PendingRef::Kind::Call: {
                // The object may belong to the active scene, for which ComponentsOf has no entry,
                // so the list is taken from the object itself.
                s_.targets.clear();
                for (const auto& c : object->Components()) {
                    s_.targets.push_back(c.get());
                }
                std::function<void()> call;
                Component* target = nullptr;
                if (!FindMethod(p, s_.targets, &call, &target)) {
                    return false;
                }
                // The target may be destroyed before the event fires: then the call does nothing.
                p.event->AddPersistent(std::move(call), *target);
                break;
            }
        }
    }
    return true;
}

}  // namespace

// Each step runs only if the one before succeeded. names is touched on success only and error on
// failure only. The storage is declared before the tree because the tree refers to it and must go
// first.
bool CheckTree(const Content& content, const TreeFile& file, const NameSet& outsideNames,
               NameSet* names, std::string* error) {
    const StorageLease storage;
    Tree tree(content, file, *storage, nullptr);
    if (tree.Parse() && tree.MakeComponents(nullptr) && tree.ResolveChecked(outsideNames)) {
        if (names != nullptr) {
            tree.AddNames(*names);
        }
        return true;
    }
    if (error != nullptr) {
        *error = tree.Error();
    }
    return false;
}

// out serves as the staged list itself. Clearing it first destroys whatever the caller had in it,
// and also makes positions in out match the indexes in specs, as parent links and references
// require.
bool BuildTree(const Content& content, const TreeFile& file, Engine& engine,
               std::vector<std::unique_ptr<GameObject>>& out, std::string* error) {
    out.clear();
    const StorageLease storage;
    Tree tree(content, file, *storage, &out);
    if (tree.Parse() && tree.MakeComponents(&engine) && tree.ResolveBuilt(engine)) {
        return true;
    }
    if (error != nullptr) {
        *error = tree.Error();
    }
    // The storage still holds raw pointers to the components destroyed here; they are not followed
    // again, as the lease only clears the lists.
    out.clear();  // the staged objects built so far go
    return false;
}

}  // namespace engine::content
