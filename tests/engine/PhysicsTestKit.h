// Small builders and a recording component for the physics tests.
#pragma once

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody2D.h"

namespace enginetest {

// Records physics calls as "<object>.<Hook>(<other object>)" into a journal.
class PhysicsProbe : public engine::Component {
public:
    // The journal is borrowed and used without a null check, so it must outlive the probe.
    explicit PhysicsProbe(std::vector<std::string>* journal) : journal_(journal) {}
    void OnStart() override { Note("Start", nullptr); }
    // The contact is stored and noted before onContact runs, so both records are complete even if
    // the callback destroys or disables something.
    void OnContact(const engine::Contact& c) override {
        contacts.push_back(c);
        Note("Contact", c.otherObject.Get());
        if (onContact) {
            onContact(c);
        }
    }
    void OnTriggerEnter(engine::Collider2D& other) override {
        Note("Enter", &other.GetGameObject());
    }
    void OnTriggerStay(engine::Collider2D& other) override { Note("Stay", &other.GetGameObject()); }
    void OnTriggerExit(engine::Collider2D& other) override { Note("Exit", &other.GetGameObject()); }

    // Holds copies that outlast the call, but a further contact may reallocate the vector and
    // invalidate references into it.
    std::vector<engine::Contact> contacts;
    std::function<void(const engine::Contact&)> onContact;

private:
    // Gives "zone.Enter(ball)", or "ball.Start" when other is null. Names are copied into the
    // line, so it can still be read once the objects are gone.
    void Note(const char* hook, const engine::GameObject* other) {
        journal_->push_back(GetGameObject().name + "." + hook +
                            (other != nullptr ? "(" + other->name + ")" : ""));
    }
    std::vector<std::string>* journal_;
};

class PhysicsTest : public EngineTest {
protected:
    // One frame of exactly one physics step.
    void Steps(int n) { Frames(n, engine::Time::kFixedStep); }

    // With dynamic false no Rigidbody2D is added, and Body() must not be called on the result.
    engine::GameObject& Ball(const std::string& name, engine::Vec2 at, float radius = 50.0f,
                             bool dynamic = true) {
        engine::GameObject& o = eng->CreateObject(name);
        o.GetTransform().SetPosition({at.x, at.y, 0.0f});
        if (dynamic) {
            o.AddComponent<engine::Rigidbody2D>();
        }
        o.AddComponent<engine::CircleCollider2D>()->SetRadius(radius);
        return o;
    }
    // Takes the full width and height around the centre: {100, 20} at y = 400 reaches from 390 to
    // 410. A block has no Rigidbody2D either.
    engine::GameObject& Block(const std::string& name, engine::Vec2 at, engine::Vec2 size,
                              bool trigger = false) {
        engine::GameObject& o = eng->CreateObject(name);
        o.GetTransform().SetPosition({at.x, at.y, 0.0f});
        auto* box = o.AddComponent<engine::BoxCollider2D>();
        box->SetSize(size);
        box->SetTrigger(trigger);
        return o;
    }
    // Each call adds another probe, and all write to the one journal, which therefore shows the
    // order of calls across objects. Two probes on one object give a line each.
    PhysicsProbe& Probe(engine::GameObject& o) { return *o.AddComponent<PhysicsProbe>(&journal); }

    static engine::Vec2 At(const engine::GameObject& o) { return o.GetTransform().Position().XY(); }
    static engine::Rigidbody2D& Body(engine::GameObject& o) {
        return *o.GetComponent<engine::Rigidbody2D>();
    }
    // Asking for the base type finds a box or a circle alike; the object must have a collider,
    // since the result is dereferenced unchecked.
    static engine::Collider2D& Shape(engine::GameObject& o) {
        return *o.GetComponent<engine::Collider2D>();
    }
    // The journal lines that name hook, in order.
    [[nodiscard]] std::vector<std::string> Only(const std::string& hook) const {
        std::vector<std::string> out;
        for (const auto& j : journal) {
            // Matches the dot and hook anywhere in the line, so object names used in a test must
            // not contain such text themselves.
            if (j.find("." + hook) != std::string::npos) {
                out.push_back(j);
            }
        }
        return out;
    }
    engine::Physics& Phys() { return eng->GetPhysics(); }
};

}  // namespace enginetest
