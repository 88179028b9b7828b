/*
 * Mirrors the engine's Box2D world in a second b2World and steps that one by itself. Construction
 * turns the engine's layer rules into bit masks, installs Rules as the copy world's contact filter
 * and listener, and ends with a first Follow. Follow matches bodies by the key from KeyOf, drops
 * copies whose key is gone and has Copy rebuild the new ones. What the filter must know travels in
 * each copied fixture's user data, so Rules asks nothing of the engine during a step. Call Follow
 * before Step whenever the engine has made or deleted bodies.
 */
#include "RawTwin.h"

#include <algorithm>

#include "PhysicsFixture.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/FixtureData.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace benchtwins {

namespace {

// A copy's fixture data: its layer, and whether it is a first-entries sensor.
constexpr std::uintptr_t kLayerBits = 31;
constexpr std::uintptr_t kFirstEntries = 32;

// The layer must lie in 0..31, or it would spill into the flag bit. A first-entries collider on
// layer 9 gives 9 | 32 = 41, and 41 & 31 gives the 9 back.
std::uintptr_t DataOf(const b2Fixture& f) {
    const engine::Collider2D* c = engine::ColliderOf(&f);
    return static_cast<std::uintptr_t>(c->GetGameObject().Layer()) |
           (c->FirstEntriesOnly() ? kFirstEntries : 0);
}

// For fixtures of the copy world, where Copy stored a DataOf value; the engine's own fixtures are
// read through ColliderOf.
std::uintptr_t Data(b2Fixture* f) {
    return f->GetUserData().pointer;
}

// The engine body's lasting name: the lowest id of its colliders; 0 for a body with none.
std::uint64_t KeyOf(b2Body& b) {
    std::uint64_t key = 0;
    for (b2Fixture* f = b.GetFixtureList(); f != nullptr; f = f->GetNext()) {
        const std::uint64_t id = engine::ColliderOf(f)->ColliderId();
        // Zero means no id seen yet, so the first id is taken as it is; a plain min with the
        // starting 0 would stay 0.
        key = key == 0 ? id : std::min(key, id);
    }
    return key;
}

b2Body* Copy(b2World& into, b2Body& b) {
    b2BodyDef def;
    def.type = b.GetType();
    def.position = b.GetPosition();
    def.angle = b.GetAngle();
    def.linearVelocity = b.GetLinearVelocity();
    def.angularVelocity = b.GetAngularVelocity();
    def.linearDamping = b.GetLinearDamping();
    def.angularDamping = b.GetAngularDamping();
    def.allowSleep = b.IsSleepingAllowed();
    def.awake = b.IsAwake();
    def.fixedRotation = b.IsFixedRotation();
    def.bullet = b.IsBullet();
    def.enabled = b.IsEnabled();
    def.gravityScale = b.GetGravityScale();
    b2Body* copy = into.CreateBody(&def);
    std::vector<b2Fixture*> fixtures;
    for (b2Fixture* f = b.GetFixtureList(); f != nullptr; f = f->GetNext()) {
        fixtures.push_back(f);
    }
    // Created oldest first, the copy's list ends up in the engine's order: C, B, A is made as A,
    // B, C and reads C, B, A again.
    std::reverse(fixtures.begin(), fixtures.end());  // Box2D lists the newest first
    for (b2Fixture* f : fixtures) {
        b2FixtureDef fd;
        // CreateFixture clones the shape, so the copy outlives the engine's fixture.
        fd.shape = f->GetShape();
        fd.density = f->GetDensity();
        fd.friction = f->GetFriction();
        fd.restitution = f->GetRestitution();
        fd.restitutionThreshold = f->GetRestitutionThreshold();
        fd.isSensor = f->IsSensor();
        fd.filter = f->GetFilterData();
        fd.userData.pointer = DataOf(*f);
        copy->CreateFixture(&fd);
    }
    // CreateFixture works the mass out from the densities, so the engine's figures are written
    // over it after the last fixture; another fixture added later could reset them.
    if (b.GetType() == b2_dynamicBody) {
        b2MassData mass;
        b.GetMassData(&mass);
        copy->SetMassData(&mass);
    }
    copy->SetAwake(b.IsAwake());
    return copy;
}

}  // namespace

// The layer matrix, and the first-entries sensors' memory of who came in.
class RawTwin::Rules final : public b2ContactFilter, public b2ContactListener {
public:
    explicit Rules(const std::array<std::uint32_t, 32>& masks) : masks_(masks) {}

    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        const std::uintptr_t da = Data(a);
        const std::uintptr_t db = Data(b);
        // Bit 5 of masks_[3] says whether layer 3 meets layer 5. Only a's row is read, so the
        // matrix must be symmetric for the order of the fixtures not to matter.
        if ((masks_[da & kLayerBits] & (1U << (db & kLayerBits))) == 0) {
            return false;
        }
        // The flag test comes first and spares ordinary pairs the set lookup.
        if (((da | db) & kFirstEntries) != 0 && entered_.contains(Pair(a, b))) {
            return false;
        }
        return b2ContactFilter::ShouldCollide(a, b);
    }

    void BeginContact(b2Contact* contact) override {
        b2Fixture* a = contact->GetFixtureA();
        b2Fixture* b = contact->GetFixtureB();
        const bool volumeA = a->IsSensor() && (Data(a) & kFirstEntries) != 0;
        const bool volumeB = b->IsSensor() && (Data(b) & kFirstEntries) != 0;
        if (volumeA || volumeB) {
            // Box2D asks ShouldCollide again only for contacts flagged for filtering, hence the
            // Refilter after the pair is remembered.
            entered_.insert(Pair(a, b));
            (volumeA ? b : a)->Refilter();  // the next step drops the contact
        }
    }

    // Must run before the body is destroyed, as it reads through the stored fixture pointers. A
    // pair left behind would dangle, and a new fixture at the same address could be taken for one
    // that had already entered.
    void Forget(const b2Body& body) {
        std::erase_if(entered_, [&](const std::pair<b2Fixture*, b2Fixture*>& p) {
            return p.first->GetBody() == &body || p.second->GetBody() == &body;
        });
    }

private:
    // Ordered by address, so (a, b) and (b, a) are one entry whichever way Box2D passes them.
    static std::pair<b2Fixture*, b2Fixture*> Pair(b2Fixture* a, b2Fixture* b) {
        return a < b ? std::pair(a, b) : std::pair(b, a);
    }

    std::array<std::uint32_t, 32> masks_;
    std::set<std::pair<b2Fixture*, b2Fixture*>> entered_;
};

RawTwin::RawTwin(engine::Engine& eng) : eng_(eng) {
    engine::Physics& physics = eng.GetPhysics();
    for (int a = 0; a < 32; ++a) {
        for (int b = 0; b < 32; ++b) {
            masks_[static_cast<size_t>(a)] |= physics.LayersCollide(a, b) ? 1U << b : 0U;
        }
    }
    // Rules takes its own copy of the masks, so they must be complete by now.
    rules_ = std::make_unique<Rules>(masks_);
    b2World& from = physics.Internals().world;
    world_ = std::make_unique<b2World>(from.GetGravity());
    world_->SetAllowSleeping(from.GetAllowSleeping());
    world_->SetContinuousPhysics(from.GetContinuousPhysics());
    world_->SetSubStepping(from.GetSubStepping());
    world_->SetWarmStarting(from.GetWarmStarting());
    world_->SetContactFilter(rules_.get());
    world_->SetContactListener(rules_.get());
    Follow();
}

// Defined here because unique_ptr needs the full Rules type to delete it. Members go in reverse
// order, so the world is destroyed before the rules it points to.
RawTwin::~RawTwin() = default;

void RawTwin::Follow() {
    engine::Physics& physics = eng_.GetPhysics();
    (void)physics.OverlapPoint({-1.0e6f, -1.0e6f});  // builds what the next step would
    // Gathered after the query above, which may itself add bodies to the engine's world.
    std::vector<std::pair<std::uint64_t, b2Body*>> live;
    for (b2Body* b = physics.Internals().world.GetBodyList(); b != nullptr; b = b->GetNext()) {
        if (const std::uint64_t key = KeyOf(*b); key != 0) {
            live.emplace_back(key, b);
        }
    }
    std::sort(live.begin(), live.end());  // creation order: colliders' ids only grow
    for (auto it = copies_.begin(); it != copies_.end();) {
        // The comparison looks at keys alone, so the null body is just filler. It relies on the
        // sort above.
        const bool alive = std::binary_search(
            live.begin(), live.end(), std::pair<std::uint64_t, b2Body*>(it->first, nullptr),
            [](const auto& x, const auto& y) { return x.first < y.first; });
        if (alive) {
            ++it;
            continue;
        }
        rules_->Forget(*it->second);
        world_->DestroyBody(it->second);
        it = copies_.erase(it);
    }
    for (const auto& [key, body] : live) {
        if (!copies_.contains(key)) {
            copies_.emplace(key, Copy(*world_, *body));
        }
    }
}

void RawTwin::Step() {
    physicsfixture::StepRaw(*world_);
}

int RawTwin::AwakeBodies() const {
    return physicsfixture::AwakeBodies(*world_);
}

// Box2D keeps a contact as soon as two fixtures' enlarged boxes overlap, so the list also holds
// pairs that don't touch; those are left out.
int RawTwin::TouchingContacts() const {
    int n = 0;
    for (const b2Contact* c = world_->GetContactList(); c != nullptr; c = c->GetNext()) {
        n += c->IsTouching() ? 1 : 0;
    }
    return n;
}

}  // namespace benchtwins
