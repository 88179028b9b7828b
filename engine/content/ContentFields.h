// The Fields visitors of the content loader: one reads a component entry's JSON into the
// component's fields, one finds the methods a component offers to events. Used by ContentTree
// only. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/ContentJson.h"
#include "engine/core/Fields.h"

namespace engine {

class Content;

namespace content {

// Where a component entry sits, for messages: "<file>: object "<path>": component "<type>": ".
// Spelled out only when a message needs it: a build that succeeds writes no text at all.
struct Place {
    std::string (*text)(const void* tree, int object, std::string_view component) = nullptr;
    const void* tree = nullptr;
    int object = -1;
    std::string_view component;
    [[nodiscard]] std::string Text() const { return text(tree, object, component); }
};

// An object, component or event reference read from a field; resolved once every object of
// the tree exists. Names point into the content's JSON, which outlives every build.
struct PendingRef {
    enum class Kind { Object, Component, Call };
    Kind kind = Kind::Object;
    Place place;  // the component entry that holds the field
    // The field, spelled out only for a message: "name", "name[1]", "outer[0][1]"; a list's
    // element index, then an event's call index (none: kNone).
    static constexpr size_t kNone = static_cast<size_t>(-1);
    std::string_view name;  // the component's own text (its Reflect's literal)
    std::string outer;      // a list inside a list: the outer element's label (rare)
    size_t index = kNone;
    size_t call = kNone;
    [[nodiscard]] std::string Label() const;
    std::string_view target;  // object name
    Ref<GameObject>* object = nullptr;
    ComponentRefSlot slot;
    Event* event = nullptr;
    std::string_view callComponent;
    std::string_view callMethod;
    // "<file>: object "..": component "..": field "..": "
    [[nodiscard]] std::string Where() const;
};

// Reads one component entry ({"type": ..., "<field>": value, ...}) as the component's Reflect
// names its fields. Plain values are written at once; references go to pending. The first
// problem goes to error (later ones are dropped), prefixed with the place plus the field.
class FieldReader final : public Fields {
public:
    using Fields::Field;
    // declared: scratch for the names the component declares (cleared here). All references
    // must outlive this.
    FieldReader(const Content& content, Place place, const Json& entry,
                std::vector<PendingRef>& pending, std::string& error,
                std::vector<std::string_view>& declared)
        : content_(content),
          place_(place),
          entry_(entry),
          pending_(pending),
          error_(error),
          declared_(declared) {
        declared_.clear();
    }

    void Field(std::string_view name, int& v) override;
    void Field(std::string_view name, float& v) override;
    void Field(std::string_view name, bool& v) override;
    void Field(std::string_view name, std::string& v) override;
    void Field(std::string_view name, Vec2& v) override;
    void Field(std::string_view name, Vec3& v) override;
    void Field(std::string_view name, Color& v) override;
    void Field(std::string_view name, Ref<GameObject>& v) override;
    void Field(std::string_view name, ComponentRefSlot slot) override;
    void Field(std::string_view name, TemplateRef& v) override;
    void Field(std::string_view name, ListSlot slot) override;
    void Field(std::string_view name, Event& v) override;

    // After Reflect: every key of the entry must be a field the component named.
    void CheckUnknownFields();

    // Keys of a component entry that are not fields.
    static constexpr std::string_view kTypeKey = "type";
    static constexpr std::string_view kEnabledKey = "enabled";

private:
    static constexpr size_t kNoIndex = static_cast<size_t>(-1);
    // A field's value as content gives it, and its label for messages: the field's name, or
    // a list's name with an index ("drops[1]").
    struct Slot {
        const Json* value = nullptr;  // null: content leaves the field unset
        std::string_view name;
        size_t index = kNoIndex;
        std::string outer;  // a list inside a list: the outer element's label ("a[1]")
        [[nodiscard]] std::string Label() const;
    };
    struct Cursor {  // a list element being visited
        Slot slot;
        bool taken = false;
    };

    Slot Take(std::string_view name);
    void Fail(const Slot& slot, const std::string& problem);
    void Fail(const std::string& label, const std::string& problem);
    template <class F>
    void Plain(std::string_view name, F&& read);
    // An object name (target) or null (target empty). False when unset or malformed.
    bool ReadTarget(std::string_view name, PendingRef& p);

    const Content& content_;
    Place place_;
    const Json& entry_;
    std::vector<PendingRef>& pending_;
    std::string& error_;
    std::vector<std::string_view>& declared_;
    std::vector<Cursor> cursors_;
};

// Ignores fields; finds the method an event calls, and with listNames also lists every method
// the component offers (for the message when it has no such method: a scene that loads fine
// lists nothing, which would cost a copy of each name for every event it binds).
class MethodFinder final : public Fields {
public:
    using Fields::Field;
    explicit MethodFinder(std::string_view wanted, bool listNames = false)
        : wanted_(wanted), listNames_(listNames) {}
    void Field(std::string_view, int&) override {}
    void Field(std::string_view, float&) override {}
    void Field(std::string_view, bool&) override {}
    void Field(std::string_view, std::string&) override {}
    void Field(std::string_view, Vec2&) override {}
    void Field(std::string_view, Vec3&) override {}
    void Field(std::string_view, Color&) override {}
    void Field(std::string_view, Ref<GameObject>&) override {}
    void Field(std::string_view, TemplateRef&) override {}
    void Field(std::string_view, ComponentRefSlot) override {}
    void Field(std::string_view, ListSlot) override {}
    void Field(std::string_view, Event&) override {}
    void Method(std::string_view name, std::function<void()> call) override;

    std::function<void()> found;     // empty when the component has no such method
    std::vector<std::string> names;  // with listNames: every method it offers

private:
    std::string_view wanted_;  // the caller's text, which outlives the finder
    bool listNames_ = false;
};

// "a, b, c"
[[nodiscard]] std::string JoinNames(const std::vector<std::string>& names);

}  // namespace content
}  // namespace engine
