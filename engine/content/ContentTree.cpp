#include "engine/content/ContentTree.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>

#include "engine/content/Content.h"
#include "engine/content/ContentFields.h"
#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"

namespace engine::content {

namespace {

constexpr std::string_view kTypeKey = FieldReader::kTypeKey;
constexpr std::string_view kEnabledKey = FieldReader::kEnabledKey;

struct ObjectSpec {
    const Json* def = nullptr;
    int parent = -1;
    std::string name;
    std::string path;  // "Capsule/Spawn", for messages
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position;
    float rotation = 0.0f;
    Vec3 scale{1.0f, 1.0f, 1.0f};
};

std::string Demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string s = (status == 0 && out != nullptr) ? out : name;
    std::free(out);  // NOLINT(cppcoreguidelines-no-malloc): the demangler allocates with malloc
    return s;
}

class Tree {
public:
    Tree(const Content& content, const TreeFile& file) : content_(content), file_(file) {}

    bool Parse();
    // Creates the components (on staged objects when engine is given, else throwaway ones)
    // and reads their fields.
    bool MakeComponents(Engine* engine);
    bool ResolveChecked(const NameSet& outsideNames);
    bool ResolveBuilt(Engine& engine);

    [[nodiscard]] bool Failed() const { return !error_.empty(); }
    [[nodiscard]] const std::string& Error() const { return error_; }
    void AddNames(NameSet& names) const {
        for (const auto& [name, indices] : names_) {
            names.insert(name);
        }
    }
    std::vector<std::unique_ptr<GameObject>> TakeStaged() { return std::move(staged_); }

    // "<file>: object "<path>": component "<type>": "
    [[nodiscard]] std::string Where(int object, std::string_view component = {}) const;
    void Fail(const std::string& where, const std::string& problem) {
        if (error_.empty()) {
            error_ = where + problem;
        }
    }

private:
    void ParseObject(const Json& def, int parent, const std::string& parentPath, size_t index);
    // Indices of the tree's objects with this name, or null when none has it.
    [[nodiscard]] const std::vector<int>* Named(const std::string& name) const {
        auto it = names_.find(name);
        return it == names_.end() ? nullptr : &it->second;
    }
    [[nodiscard]] std::string Missing(const PendingRef& p) const {
        return file_.isTemplate
                   ? "no object named " + Quoted(p.target) + " in this template or in any scene"
                   : "no object named " + Quoted(p.target) + " in this scene";
    }
    // The method a call names, on the first component of the call's type among targets.
    // False (with an error) when there is no such component or it offers no such method.
    bool FindMethod(const PendingRef& p, const std::vector<Component*>& targets,
                    std::function<void()>* call, Component** target);

    const Content& content_;
    const TreeFile& file_;
    std::vector<ObjectSpec> specs_;
    std::map<std::string, std::vector<int>, std::less<>> names_;
    std::vector<std::vector<Component*>> components_;    // per object, in file order
    std::vector<std::unique_ptr<Component>> throwaway_;  // check only
    std::vector<std::unique_ptr<GameObject>> staged_;    // build only
    std::vector<PendingRef> pending_;
    std::string error_;
};

std::string Tree::Where(int object, std::string_view component) const {
    std::string s = file_.file + ": ";
    if (object >= 0) {
        s += "object " + Quoted(specs_[static_cast<size_t>(object)].path) + ": ";
    }
    if (!component.empty()) {
        s += "component " + Quoted(component) + ": ";
    }
    return s;
}

bool Tree::Parse() {
    if (file_.isTemplate) {
        ParseObject(*file_.root, -1, "", 0);
    } else {
        for (size_t i = 0; i < file_.objects->size() && !Failed(); ++i) {
            ParseObject((*file_.objects)[i], -1, "", i);
        }
    }
    for (size_t i = 0; i < specs_.size(); ++i) {
        names_[specs_[i].name].push_back(static_cast<int>(i));
    }
    return !Failed();
}

void Tree::ParseObject(const Json& def, int parent, const std::string& parentPath, size_t index) {
    const std::string unnamed =
        (parentPath.empty() ? "" : parentPath + "/") + "#" + std::to_string(index);
    const std::string whereUnnamed = file_.file + ": object " + Quoted(unnamed) + ": ";
    if (!def.is_object()) {
        Fail(whereUnnamed, "expected an object, got " + Show(def));
        return;
    }
    ObjectSpec spec;
    spec.def = &def;
    spec.parent = parent;
    auto nameIt = def.find("name");
    if (nameIt != def.end()) {
        if (!nameIt->is_string() || nameIt->get_ref<const std::string&>().empty()) {
            Fail(whereUnnamed, "\"name\" must be a non-empty string, got " + Show(*nameIt));
            return;
        }
        spec.name = nameIt->get<std::string>();
    } else if (file_.isTemplate && parent < 0) {
        spec.name = file_.rootName;
    } else {
        Fail(whereUnnamed, "missing \"name\"");
        return;
    }
    spec.path = (parentPath.empty() ? "" : parentPath + "/") + spec.name;
    const std::string where = file_.file + ": object " + Quoted(spec.path) + ": ";
    if (std::string key = UnknownKey(def, {"name", "tag", "layer", "active", "position", "rotation",
                                           "scale", "components", "children"});
        !key.empty()) {
        Fail(where, "unknown key " + Quoted(key));
        return;
    }
    auto read = [&](const char* key, auto&& reader) {
        auto it = def.find(key);
        if (it != def.end() && !Failed()) {
            if (std::string problem = reader(*it); !problem.empty()) {
                Fail(where, Quoted(key) + ": " + problem);
            }
        }
    };
    read("tag", [&](const Json& j) { return ReadString(j, spec.tag); });
    read("layer",
         [&](const Json& j) { return ReadLayer(j, content_.Project().layers, spec.layer); });
    read("active", [&](const Json& j) { return ReadBool(j, spec.active); });
    read("position", [&](const Json& j) { return ReadVec3(j, spec.position); });
    read("rotation", [&](const Json& j) { return ReadFloat(j, spec.rotation); });
    read("scale", [&](const Json& j) { return ReadScale(j, spec.scale); });
    for (const char* list : {"components", "children"}) {
        read(list, [](const Json& j) {
            return j.is_array() ? std::string() : "expected a list, got " + Show(j);
        });
    }
    if (Failed()) {
        return;
    }
    const int self = static_cast<int>(specs_.size());
    specs_.push_back(std::move(spec));
    if (auto it = def.find("children"); it != def.end()) {
        const std::string path = specs_.back().path;
        for (size_t i = 0; i < it->size() && !Failed(); ++i) {
            ParseObject((*it)[i], self, path, i);
        }
    }
}

bool Tree::MakeComponents(Engine* engine) {
    const ComponentRegistry& registry = content_.Registry();
    components_.assign(specs_.size(), {});
    if (engine != nullptr) {
        for (const ObjectSpec& spec : specs_) {
            auto o = engine->NewStagedObject(spec.name);
            o->tag = spec.tag;
            o->SetLayer(spec.layer);
            o->SetActive(spec.active);
            Transform& t = o->GetTransform();
            if (spec.parent >= 0) {
                t.SetParent(staged_[static_cast<size_t>(spec.parent)].get(), false);
            }
            t.SetLocalPosition(spec.position);
            t.SetLocalRotation(spec.rotation);
            t.SetLocalScale(spec.scale);
            staged_.push_back(std::move(o));
        }
    }
    for (size_t i = 0; i < specs_.size(); ++i) {
        const int object = static_cast<int>(i);
        auto list = specs_[i].def->find("components");
        if (list == specs_[i].def->end()) {
            continue;
        }
        for (size_t j = 0; j < list->size(); ++j) {
            const Json& def = (*list)[j];
            const std::string whereEntry = Where(object) + "component #" + std::to_string(j) + ": ";
            if (!def.is_object()) {
                Fail(whereEntry, "expected {\"type\": ..., fields...}, got " + Show(def));
                return false;
            }
            auto typeIt = def.find(kTypeKey);
            if (typeIt == def.end()) {
                Fail(whereEntry, "missing \"type\"");
                return false;
            }
            if (!typeIt->is_string()) {
                Fail(whereEntry, "\"type\" must be a component name, got " + Show(*typeIt));
                return false;
            }
            const std::string type = typeIt->get<std::string>();
            std::unique_ptr<Component> c = registry.Create(type);
            if (c == nullptr) {
                Fail(Where(object, type), registry.Has(type)
                                              ? std::string("could not be created")
                                              : std::string("unknown component type"));
                return false;
            }
            if (auto en = def.find(kEnabledKey); en != def.end()) {
                bool enabled = true;
                if (std::string problem = ReadBool(*en, enabled); !problem.empty()) {
                    Fail(Where(object, type), "\"enabled\": " + problem);
                    return false;
                }
                c->SetEnabled(enabled);
            }
            Component* raw = c.get();
            if (engine != nullptr) {
                staged_[i]->AddComponent(std::move(c));  // staged: no hooks run yet
            } else {
                throwaway_.push_back(std::move(c));
            }
            components_[i].push_back(raw);
            FieldReader reader(content_, Where(object, type), def, pending_, error_);
            raw->Reflect(reader);
            reader.CheckUnknownFields();
            if (Failed()) {
                return false;
            }
        }
    }
    return true;
}

bool Tree::FindMethod(const PendingRef& p, const std::vector<Component*>& targets,
                      std::function<void()>* call, Component** target) {
    for (Component* c : targets) {
        if (c->TypeName() != p.callComponent || c->IsRemoved()) {
            continue;
        }
        MethodFinder finder(p.callMethod);
        c->Reflect(finder);
        if (!finder.found) {
            Fail(p.where,
                 "component " + Quoted(p.callComponent) + " has no method " + Quoted(p.callMethod) +
                     (finder.names.empty() ? " (it offers none)"
                                           : " (it offers: " + JoinNames(finder.names) + ")"));
            return false;
        }
        *call = std::move(finder.found);
        *target = c;
        return true;
    }
    Fail(p.where, "object " + Quoted(p.target) + " has no component " + Quoted(p.callComponent));
    return false;
}

bool Tree::ResolveChecked(const NameSet& outsideNames) {
    for (const PendingRef& p : pending_) {
        const std::vector<int>* found = Named(p.target);
        if (found == nullptr) {
            if (file_.isTemplate && outsideNames.contains(p.target)) {
                continue;  // a scene object: checked when an instance is built
            }
            Fail(p.where, Missing(p));
            return false;
        }
        if (found->size() > 1) {
            Fail(p.where, "object name " + Quoted(p.target) + " is ambiguous: " +
                              std::to_string(found->size()) + " objects have it");
            return false;
        }
        const auto& targets = components_[static_cast<size_t>(found->front())];
        if (p.kind == PendingRef::Kind::Component) {
            if (std::none_of(targets.begin(), targets.end(),
                             [&](const Component* c) { return p.slot.accepts(c); })) {
                Fail(p.where, "object " + Quoted(p.target) + " has no component of type " +
                                  Demangle(p.slot.typeName));
                return false;
            }
        } else if (p.kind == PendingRef::Kind::Call) {
            std::function<void()> call;
            Component* target = nullptr;
            if (!FindMethod(p, targets, &call, &target)) {
                return false;
            }
        }
    }
    return true;
}

bool Tree::ResolveBuilt(Engine& engine) {
    for (const PendingRef& p : pending_) {
        GameObject* object = nullptr;
        if (const std::vector<int>* found = Named(p.target)) {
            if (found->size() > 1) {
                Fail(p.where, "object name " + Quoted(p.target) + " is ambiguous");
                return false;
            }
            object = staged_[static_cast<size_t>(found->front())].get();
        } else if (file_.isTemplate) {
            object = engine.Find(p.target);
        }
        if (object == nullptr) {
            Fail(p.where, file_.isTemplate ? "no object named " + Quoted(p.target) +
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
                    Fail(p.where, "object " + Quoted(p.target) + " has no component of type " +
                                      Demangle(p.slot.typeName));
                    return false;
                }
                break;
            case PendingRef::Kind::Call: {
                std::vector<Component*> targets;
                for (const auto& c : object->Components()) {
                    targets.push_back(c.get());
                }
                std::function<void()> call;
                Component* target = nullptr;
                if (!FindMethod(p, targets, &call, &target)) {
                    return false;
                }
                // The target may be destroyed before the event fires: then the call does nothing.
                p.event->AddPersistent([alive = Ref<Component>(target), call = std::move(call)] {
                    if (alive) {
                        call();
                    }
                });
                break;
            }
        }
    }
    return true;
}

}  // namespace

bool CheckTree(const Content& content, const TreeFile& file, const NameSet& outsideNames,
               NameSet* names, std::string* error) {
    Tree tree(content, file);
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

bool BuildTree(const Content& content, const TreeFile& file, Engine& engine,
               std::vector<std::unique_ptr<GameObject>>& out, std::string* error) {
    out.clear();
    Tree tree(content, file);
    if (tree.Parse() && tree.MakeComponents(&engine) && tree.ResolveBuilt(engine)) {
        out = tree.TakeStaged();
        return true;
    }
    if (error != nullptr) {
        *error = tree.Error();
    }
    return false;  // the staged objects built so far go with the tree
}

}  // namespace engine::content
