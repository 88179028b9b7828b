// The physics world: registration of bodies and colliders, transform sync, filtering, the step.
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "base/Check.h"
#include "base/DetMath.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/FixtureData.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PlatformEffector2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {

namespace {

// Unity's and Box2D's usual solver settings: stable piles at a 0.02 s step.
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// In metres per second squared, since the constructor gives it to Box2D directly; SetGravity takes
// pixels and converts.
constexpr float kEarthGravity = -9.81f;

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

// Transforms hold pixels and Box2D works in metres; WriteBack and Gravity multiply by the same
// constant to go back.
b2Vec2 ToMetres(Vec2 v) {
    return {v.x / kPixelsPerMetre, v.y / kPixelsPerMetre};
}

// Turns v counter-clockwise: (1, 0) by 90 degrees gives (0, 1). The early return for 0 keeps an
// unrotated vector exact, so it picks up no rounding.
Vec2 Rotate(Vec2 v, float degrees) {
    if (degrees == 0.0f) {
        return v;
    }
    float s = 0.0f;
    float c = 0.0f;
    base::SinCos(degrees * kDegToRad, &s, &c);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Counts the ancestors, so a root has depth 0; WriteBack sorts by this to handle parents before
// children.
int Depth(const GameObject& o) {
    int depth = 0;
    for (const GameObject* p = o.GetTransform().Parent(); p != nullptr;
         p = p->GetTransform().Parent()) {
        ++depth;
    }
    return depth;
}

// Puts the body at the transform's world pose. SetTransform does not wake a body, so without the
// wake a sleeping dynamic body moved off its support would hang in the air.
void Teleport(b2Body& body, const Transform& t) {
    const Vec3 p = t.Position();
    body.SetTransform(ToMetres(p.XY()), t.Rotation() * kDegToRad);
    if (body.GetType() == b2_dynamicBody) {
        body.SetAwake(true);
    }
}

// Null for the static bodies that Build makes for colliders without a rigidbody, because their
// user data is left unset.
Rigidbody2D* BodyOf(const b2Body& body) {
    return reinterpret_cast<Rigidbody2D*>(const_cast<b2Body&>(body).GetUserData().pointer);
}

}  // namespace

// ===== Impl =====

Physics::Impl::Impl(Engine& e) : engine(&e), world(b2Vec2(0.0f, kEarthGravity)), events(*this) {
    UseExactBox2dMath();
    // All 32 bits set: at first every layer collides with every other and with itself.
    layerMasks.fill(0xFFFFFFFFu);
    world.SetContactFilter(this);
    world.SetContactListener(&events);
}

Physics::Impl::~Impl() {
    // Components outlive nothing here: the engine deletes every object before its Physics.
    for (Collider2D* c : colliders) {
        // The fixtures and bodies go away with the world, so whatever is still registered must not
        // keep pointers to them.
        c->physics_ = nullptr;
        c->fixtures_.clear();
        c->body_ = nullptr;
        c->ownBody_ = nullptr;
    }
    for (Rigidbody2D* rb : bodies) {
        rb->physics_ = nullptr;
        rb->body_ = nullptr;
    }
    // From here the world can no longer call into events, whichever of the two members is
    // destroyed first.
    world.SetContactListener(nullptr);
}

// Marks the object and its ancestors, up to the first that already watches, because an ancestor's
// move shifts the world pose of what hangs below it.
void Physics::Impl::Watch(GameObject& object) {
    for (GameObject* o = &object; o != nullptr && !o->GetTransform().WatchesMoves();
         o = o->GetTransform().Parent()) {
        o->GetTransform().WatchMoves();
    }
}

// Holds a bare pointer until the next Sync. An object noted twice does no harm, since Sync drops
// repeated bodies and colliders after collecting them.
void Physics::Impl::NoteMoved(GameObject& object) {
    moved.push_back(&object);
}

// Has to run before a noted object goes away, because Sync dereferences every pointer in moved.
void Physics::Impl::ForgetMoved(GameObject& object) {
    std::erase(moved, &object);
    object.GetTransform().SetMoveNoted(false);
}

void Physics::Impl::Register(Collider2D& c) {
    c.id_ = nextColliderId++;
    colliders.push_back(&c);  // ids only grow: stays sorted
    Watch(c.GetGameObject());
    if (c.firstEntriesOnly_) {
        c.entered_.reserve(64);
        FirstEntriesChanged(c);
    }
}

// Erasing before adding lets this be called after the flag went either way, and a trigger is still
// listed at most once.
void Physics::Impl::FirstEntriesChanged(Collider2D& c) {
    std::erase(firstEntryTriggers, &c);
    if (c.firstEntriesOnly_) {
        firstEntryTriggers.push_back(&c);
    }
}

void Physics::Impl::Unregister(Collider2D& c) {
    // Goes first, while the collider still has its id and its physics_, because removing fixtures
    // ends contacts and Box2D reports those to the listener.
    RemoveFixtures(c);
    auto it = std::lower_bound(colliders.begin(), colliders.end(), c.id_,
                               [](const Collider2D* x, std::uint64_t id) { return x->id_ < id; });
    if (it != colliders.end() && *it == &c) {
        colliders.erase(it);
    }
    // The flag spares the scan of the whole ignore list for colliders that were never part of an
    // ignored pair.
    if (c.hasIgnores_) {
        std::erase_if(ignored,
                      [&](const auto& p) { return p.first == c.id_ || p.second == c.id_; });
    }
    if (c.dirty_) {
        std::erase(dirtyColliders, &c);
        c.dirty_ = false;
    }
    if (c.firstEntriesOnly_) {
        std::erase(firstEntryTriggers, &c);
    }
    // Register never hands out an id twice, so an entry kept for this one could never match again
    // and would only make the trigger's record longer.
    for (Collider2D* trigger : firstEntryTriggers) {
        trigger->ForgetEntry(c.id_);
    }
    c.physics_ = nullptr;
}

// A ring: serial s lives in slot s % size, the rule by which ChangedIn finds it again. With 4
// slots, serial 6 would overwrite serial 2 in slot 2.
void Physics::Impl::LogChange(const b2AABB& box) {
    ++changeSerial;
    changes[changeSerial % changes.size()] = Change{changeSerial, box};
}

// Logs the boxes at the body's present pose. Callers that move or resize something log before and
// after, so that both the area left and the area entered count as changed.
void Physics::Impl::LogFixtures(const FixtureList& fixtures) {
    for (const b2Fixture* f : fixtures) {
        const b2Body& body = *f->GetBody();
        for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, body.GetTransform(), i);
            LogChange(box);
        }
    }
}

void Physics::Impl::LogBody(const b2Body& body, bool swept) {
    for (const b2Fixture* f = body.GetFixtureList(); f != nullptr; f = f->GetNext()) {
        for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
            b2AABB box;
            // A disabled body has no broad-phase proxies, so GetAABB would have nothing to read;
            // the box is then computed from the shape.
            if (swept && body.IsEnabled()) {
                box = f->GetAABB(i);  // where the step started and ended, both
            } else {
                f->GetShape()->ComputeAABB(&box, body.GetTransform(), i);
            }
            LogChange(box);
        }
    }
}

// Puts the body on the list that WriteBack goes through after a step; mayMove_ mirrors membership,
// so a body is listed once. A body that Box2D moves without being listed would leave its transform
// behind.
void Physics::Impl::Stir(Rigidbody2D& rb) {
    if (!rb.mayMove_) {
        rb.mayMove_ = true;
        mayMove.push_back(&rb);
    }
}

// Does nothing for a collider on its own static body, which has no transform to write back.
void Physics::Impl::StirBodyOf(const Collider2D& c) {
    if (c.rigidbody_ != nullptr && c.rigidbody_->body_ != nullptr) {
        Stir(*c.rigidbody_);
    }
}

void Physics::Impl::Register(Rigidbody2D& rb) {
    // Sync sorts bodies by this number, so they reach Box2D in the order they were registered.
    rb.seq_ = nextBodySeq++;
    bodies.push_back(&rb);
    Watch(rb.GetGameObject());
}

void Physics::Impl::Unregister(Rigidbody2D& rb) {
    std::erase(bodies, &rb);
    // The colliders let go before DestroyBody, which frees their fixtures as well and would leave
    // dangling pointers in fixtures_. Being dirty, they are built again at the next Sync, where
    // FindRigidbody passes over this component because its body_ is null by then.
    if (rb.body_ != nullptr) {
        // Colliders on it lose their fixtures with it and re-attach (own body or a parent's).
        for (Collider2D* c : colliders) {
            if (c->rigidbody_ == &rb) {
                RemoveFixtures(*c);
                MarkDirty(*c);
            }
        }
        world.DestroyBody(rb.body_);
        rb.body_ = nullptr;
    }
    // Last: the contacts that ended above have stirred it.
    if (rb.mayMove_) {
        std::erase(mayMove, &rb);
        rb.mayMove_ = false;
    }
    rb.physics_ = nullptr;
}

// The change itself waits for the next Sync; dirty_ keeps the collider from being listed twice.
void Physics::Impl::MarkDirty(Collider2D& c) {
    if (!c.dirty_) {
        c.dirty_ = true;
        dirtyColliders.push_back(&c);
    }
}

// Detaches the collider from Box2D completely; with no fixtures and no body it changes nothing. An
// own body is destroyed whole, while a rigidbody's body loses just this collider's fixtures and
// gets its mass worked out again.
void Physics::Impl::RemoveFixtures(Collider2D& c) {
    BASE_CHECK(!world.IsLocked(), "colliders cannot change during the Box2D step");
    // Must come before the destruction, as the boxes are read from live fixtures.
    LogFixtures(c.fixtures_);
    b2Body* body = c.body_;
    if (c.ownBody_ != nullptr) {
        world.DestroyBody(c.ownBody_);  // with its fixtures
        c.ownBody_ = nullptr;
    } else if (body != nullptr) {
        for (b2Fixture* f : c.fixtures_) {
            body->DestroyFixture(f);
        }
        FixturesChanged(body);
    }
    // Cleared only now: destroying a touching fixture makes Box2D call the listener, which up to
    // here still finds the collider tied to its body.
    c.fixtures_.clear();
    c.body_ = nullptr;
    c.rigidbody_ = nullptr;
}

// When a rigidbody comes or goes, FindRigidbody may choose another body for the colliders below.
// All wanted ones in the subtree are marked, including those under a nearer rigidbody, whose
// rebuild then ends on the same body.
void Physics::Impl::BodiesChangedUnder(GameObject& object) {
    for (auto& comp : object.Components()) {
        if (auto* c = dynamic_cast<Collider2D*>(comp.get()); c != nullptr && c->wanted_) {
            MarkDirty(*c);
        }
    }
    for (GameObject* child : object.GetTransform().Children()) {
        BodiesChangedUnder(*child);
    }
}

// A body with a Rigidbody2D gets its mass from that component; one without falls back to what
// Box2D derives from the fixtures.
void Physics::Impl::FixturesChanged(b2Body* body) {
    if (body == nullptr) {
        return;
    }
    auto* rb = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer);
    if (rb != nullptr) {
        rb->ApplyMass();
    } else {
        body->ResetMassData();
    }
}

// The nearest rigidbody wins, starting with the object itself. One without a Box2D body is passed
// over, so the search goes on to its ancestors.
Rigidbody2D* Physics::Impl::FindRigidbody(GameObject& object) {
    for (GameObject* o = &object; o != nullptr; o = o->GetTransform().Parent()) {
        if (auto* rb = o->GetComponent<Rigidbody2D>(); rb != nullptr && rb->body_ != nullptr) {
            return rb;
        }
    }
    return nullptr;
}

// Tells the ShapeBuilder how the collider's space lies in the body's. A collider on the body's own
// object, or on its own static body, needs only the scale, as the body already sits at that
// transform.
ShapeBuilder::Mapping Physics::Impl::MappingFor(const Collider2D& c) const {
    const Transform& t = c.GetTransform();
    const Vec3 scale = t.LossyScale();
    ShapeBuilder::Mapping m;
    m.scale = {scale.x, scale.y};
    if (c.rigidbody_ != nullptr && &c.rigidbody_->GetGameObject() != &c.GetGameObject()) {
        // A child collider: its pose in the body's (unscaled) frame.
        const Transform& bt = c.rigidbody_->GetTransform();
        m.rotationDegrees = t.Rotation() - bt.Rotation();
        // Undoes the body's rotation. With the body at (100, 0) turned by 90 degrees and the child
        // at (100, 50), the difference (0, 50) becomes (50, 0).
        m.position = Rotate((t.Position() - bt.Position()).XY(), -bt.Rotation());
    }
    return m;
}

// Makes the collider's fixtures from nothing. The old ones are destroyed, so touching pairs end
// and begin anew; SyncCollider therefore tries Reshape first when only scale or relative pose
// changed.
void Physics::Impl::Build(Collider2D& c) {
    RemoveFixtures(c);
    if (c.dirty_) {
        c.dirty_ = false;
        std::erase(dirtyColliders, &c);  // built outside a sync (a reshape that did not fit)
    }
    // An unwanted collider stops here, detached from any body.
    if (!c.wanted_) {
        return;
    }
    GameObject& o = c.GetGameObject();
    Rigidbody2D* rb = FindRigidbody(o);
    b2Body* body = nullptr;
    if (rb != nullptr) {
        body = rb->body_;
        c.rigidbody_ = rb;
    } else {
        // With no rigidbody above it, the collider gets a static body of its own at its world
        // pose; SyncCollider moves that body when the transform changes.
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position = ToMetres(c.GetTransform().Position().XY());
        def.angle = c.GetTransform().Rotation() * kDegToRad;
        body = world.CreateBody(&def);
        c.ownBody_ = body;
    }
    c.body_ = body;
    auto* effector = o.GetComponent<PlatformEffector2D>();
    // Only an effector on the collider's own object counts, and a disabled one is treated as
    // absent.
    c.effector_ = effector != nullptr && effector->IsActiveAndEnabled() ? effector : nullptr;
    const ShapeBuilder::Mapping m = MappingFor(c);
    ShapeBuilder builder(c, *body, ShapeBuilder::Mode::Create, m, c.fixtures_);
    c.MakeShapes(builder);
    LogFixtures(c.fixtures_);
    if (*builder.Problem() != '\0') {
        Log::Error(std::string(c.TypeName()) + " on \"" + o.name + "\": " + builder.Problem() +
                   "; it has no shape");
    }
    // SyncCollider compares against these values to tell whether the fixtures still fit, so they
    // are taken from the same state the shapes were built from.
    c.builtScale_ = c.GetTransform().LossyScale();
    c.builtRelPosition_ = m.position;
    c.builtRelRotation_ = m.rotationDegrees;
    c.builtLayer_ = o.Layer();
    c.syncedVersion_ = c.GetTransform().Version();
    if (rb != nullptr) {
        rb->ApplyMass();
    }
}

// Changes the existing fixtures in place, so the contacts on them are not torn down as in Build.
// Returns false when the builder's shapes do not match the fixtures present; the caller must then
// Build. Needs a collider that has a body.
bool Physics::Impl::Reshape(Collider2D& c) {
    // The old area is logged while the shapes still have their old size; the new one follows after
    // the update.
    LogFixtures(c.fixtures_);
    const ShapeBuilder::Mapping m = MappingFor(c);
    ShapeBuilder builder(c, *c.body_, ShapeBuilder::Mode::Update, m, c.fixtures_);
    c.MakeShapes(builder);
    if (!builder.Matched()) {
        return false;
    }
    c.builtScale_ = c.GetTransform().LossyScale();
    c.builtRelPosition_ = m.position;
    c.builtRelRotation_ = m.rotationDegrees;
    // Same pose: refreshes the broad-phase boxes for the new size.
    c.body_->SetTransform(c.body_->GetPosition(), c.body_->GetAngle());
    // SetTransform leaves a sleeping body asleep, and it would not react to its new size. Once
    // awake it may move, so it must also be stirred.
    c.body_->SetAwake(true);
    LogFixtures(c.fixtures_);
    StirBodyOf(c);
    FixturesChanged(c.body_);
    return true;
}

// Does the least work that brings a collider up to date: a full build if it is dirty, else a
// refilter for a new layer, a move of its own body, or a reshape.
void Physics::Impl::SyncCollider(Collider2D& c) {
    if (c.dirty_) {
        Build(c);
        return;
    }
    if (c.body_ == nullptr) {
        return;
    }
    const Transform& t = c.GetTransform();
    const std::uint64_t version = t.Version();
    const int layer = c.GetGameObject().Layer();
    // Looked at before the version test, because a new layer need not come with a change of pose.
    if (layer != c.builtLayer_) {
        c.builtLayer_ = layer;
        Refilter(c);
    }
    if (version == c.syncedVersion_) {
        return;
    }
    c.syncedVersion_ = version;
    if (c.ownBody_ != nullptr) {
        const b2Vec2 p = ToMetres(t.Position().XY());
        const float angle = t.Rotation() * kDegToRad;
        // An equal pose is left alone, which spares Box2D the update and keeps the change log free
        // of moves that did not happen.
        if (!(p == c.ownBody_->GetPosition()) || angle != c.ownBody_->GetAngle()) {
            LogFixtures(c.fixtures_);
            c.ownBody_->SetTransform(p, angle);
            LogFixtures(c.fixtures_);
        }
    }
    // A child collider that moves along with its body keeps its relative pose and needs nothing;
    // only a move against the body makes the fixtures wrong. For a collider on the body's own
    // object, scale alone matters.
    const bool child =
        c.rigidbody_ != nullptr && &c.rigidbody_->GetGameObject() != &c.GetGameObject();
    bool changed = !(t.LossyScale() == c.builtScale_);
    if (!changed && child) {
        const ShapeBuilder::Mapping m = MappingFor(c);
        changed = !(m.position == c.builtRelPosition_) || m.rotationDegrees != c.builtRelRotation_;
    }
    if (changed && !Reshape(c)) {
        Build(c);
    }
}

// Adds to the shared scratch lists without looking for repeats: when both a parent and its child
// were noted, the child's components are collected twice and Sync drops the extra ones.
void Physics::Impl::CollectUnder(GameObject& object) {
    for (const auto& component : object.Components()) {
        if (component->IsRemoved()) {
            continue;
        }
        if (auto* rb = dynamic_cast<Rigidbody2D*>(component.get()); rb != nullptr) {
            syncBodies.push_back(rb);
        } else if (auto* c = dynamic_cast<Collider2D*>(component.get());
                   c != nullptr && c->wanted_) {
            syncColliders.push_back(c);
        }
    }
    for (GameObject* child : object.GetTransform().Children()) {
        if (child->GetTransform().WatchesMoves()) {
            CollectUnder(*child);  // a parent's move moves its children's bodies too
        }
    }
}

// Carries game-side changes into Box2D, before a step and before ChangedIn reads the log. Bodies
// are placed before colliders are handled, because the boxes logged for a collider come from its
// body's pose, which must be the new one.
void Physics::Impl::Sync() {
    if (moved.empty() && dirtyColliders.empty()) {
        return;
    }
    syncBodies.clear();
    syncColliders.clear();
    // Indexing: collecting never notes a move, but keep to what was noted up to now.
    for (size_t i = 0; i < moved.size(); ++i) {
        GameObject& o = *moved[i];
        o.GetTransform().SetMoveNoted(false);
        Watch(o);  // a new parent watches too
        CollectUnder(o);
    }
    moved.clear();
    // Dirty colliders join even if their object never moved; one that is in both lists is reduced
    // to a single entry below.
    syncColliders.insert(syncColliders.end(), dirtyColliders.begin(), dirtyColliders.end());
    // The same order as walking every body and every collider would give, so that Box2D gets
    // its calls (and makes its contacts) in the same order whatever was moved.
    std::sort(syncBodies.begin(), syncBodies.end(),
              [](const Rigidbody2D* a, const Rigidbody2D* b) { return a->seq_ < b->seq_; });
    syncBodies.erase(std::unique(syncBodies.begin(), syncBodies.end()), syncBodies.end());
    std::sort(syncColliders.begin(), syncColliders.end(),
              [](const Collider2D* a, const Collider2D* b) { return a->id_ < b->id_; });
    syncColliders.erase(std::unique(syncColliders.begin(), syncColliders.end()),
                        syncColliders.end());
    for (Rigidbody2D* rb : syncBodies) {
        if (rb->physics_ == nullptr || rb->body_ == nullptr || !rb->body_->IsEnabled()) {
            continue;  // a body switched off is checked again as it comes back (NoteMoved)
        }
        const std::uint64_t version = rb->GetTransform().Version();
        // WriteBack records the version of its own writes, so a body moved only by the simulation
        // is not teleported to where it already is.
        if (version != rb->syncedVersion_) {
            LogBody(*rb->body_, false);
            Teleport(*rb->body_, rb->GetTransform());
            LogBody(*rb->body_, false);
            rb->syncedVersion_ = version;
            Stir(*rb);
        }
    }
    // Indexing: a build may log, but never registers colliders.
    for (size_t i = 0; i < syncColliders.size(); ++i) {
        Collider2D& c = *syncColliders[i];
        if (c.physics_ != nullptr && c.wanted_) {
            SyncCollider(c);
        }
    }
    dirtyColliders.clear();
}

// Turns each pending move into a velocity for the coming step. A target 0.1 m away with dt 0.02 s
// gives 5 m/s; EndKinematicMoves puts the earlier velocity back.
void Physics::Impl::StartKinematicMoves(float dt) {
    if (!anyMoving) {
        return;
    }
    for (Rigidbody2D* rb : bodies) {
        if (!rb->moving_ || rb->body_ == nullptr) {
            continue;
        }
        // Box2D moves kinematic bodies by velocity only; aim to arrive in exactly one step.
        rb->velocityBeforeMove_ = rb->Velocity();
        const b2Vec2 target = ToMetres(rb->moveTarget_);
        const b2Vec2 delta = target - rb->body_->GetPosition();
        rb->body_->SetLinearVelocity(b2Vec2(delta.x / dt, delta.y / dt));
        // A body already at its target gets velocity zero, which by itself would not wake it.
        rb->body_->SetAwake(true);
        Stir(*rb);
    }
}

// Without this the body would keep the velocity of the move and coast past its target in the next
// step. The pending flag is cleared even where there is no Box2D body, so an old target is not
// used later.
void Physics::Impl::EndKinematicMoves() {
    if (!anyMoving) {
        return;
    }
    anyMoving = false;
    for (Rigidbody2D* rb : bodies) {
        if (rb->moving_) {
            rb->moving_ = false;
            if (rb->body_ != nullptr) {
                rb->body_->SetLinearVelocity(ToMetres(rb->velocityBeforeMove_));
            }
        }
    }
}

void Physics::Impl::WriteBack(Rigidbody2D& rb) {
    b2Body* body = rb.body_;
    // Static and disabled bodies are not moved by the step, so their transforms keep what the game
    // gave them.
    if (body == nullptr || body->GetType() == b2_staticBody || !body->IsEnabled()) {
        return;
    }
    Transform& t = rb.GetTransform();
    const b2Vec2 p = body->GetPosition();
    const Vec3 position = t.Position();
    // Box2D knows no z, so the transform keeps its own.
    const Vec3 moved{p.x * kPixelsPerMetre, p.y * kPixelsPerMetre, position.z};
    const float rotation = body->GetAngle() * kRadToDeg;
    // A body that did not move leaves its transform's version alone and adds nothing to the change
    // log.
    if (moved == position && rotation == t.Rotation()) {
        return;
    }
    LogBody(*body, true);
    // Our own write, not a game move: it must not come back to us as one.
    const bool noted = t.MoveNoted();
    t.SetMoveNoted(true);
    if (!(moved == position)) {
        t.SetPosition(moved);
    }
    if (rotation != t.Rotation()) {
        t.SetRotation(rotation);
    }
    t.SetMoveNoted(noted);
    // Marks this pose as known, or the next Sync that reaches the body would take it for a game
    // move and teleport it.
    rb.syncedVersion_ = t.Version();
}

void Physics::Impl::WriteBack() {
    // Box2D wakes a whole island from one awake body, through touching contacts, without a
    // word; contacts that begin or end and every call of ours that may wake a body put it on
    // the list already (Stir). Find the island members from there: bodies added are looked at
    // in turn, so this reaches whole islands.
    if (mayMove.size() < bodies.size()) {
        // Stir appends to mayMove inside this loop, which may reallocate it; an index survives
        // that, and the size read anew each time brings in the added bodies.
        for (size_t i = 0; i < mayMove.size(); ++i) {
            const b2Body* body = mayMove[i]->body_;
            if (body == nullptr || !body->IsAwake()) {
                continue;
            }
            for (const b2ContactEdge* e = const_cast<b2Body*>(body)->GetContactList(); e != nullptr;
                 e = e->next) {
                const b2Body* other = e->other;
                // Static bodies do not join islands, so two piles on the same floor do not wake
                // each other through it.
                if (e->contact->IsTouching() && other->GetType() != b2_staticBody &&
                    other->IsAwake()) {
                    if (Rigidbody2D* rb = BodyOf(*other); rb != nullptr) {
                        Stir(*rb);
                    }
                }
            }
        }
    }
    // Parents first, so a child's world pose is computed from its parent's new one: roots in
    // one pass, then (rarely needed) bodies under other objects by depth. A body that fell
    // asleep in this step moved in it too: written once more, then off the list.
    deepBodies.clear();
    for (Rigidbody2D* rb : mayMove) {
        if (rb->GetTransform().Parent() == nullptr) {
            WriteBack(*rb);
        } else {
            rb->depth_ = Depth(rb->GetGameObject());
            deepBodies.push_back(rb);
        }
    }
    // The stable sort keeps bodies of equal depth in list order, so the order of the writes does
    // not depend on the sort's inner workings.
    if (!deepBodies.empty()) {
        std::stable_sort(
            deepBodies.begin(), deepBodies.end(),
            [](const Rigidbody2D* a, const Rigidbody2D* b) { return a->depth_ < b->depth_; });
        for (Rigidbody2D* rb : deepBodies) {
            WriteBack(*rb);
        }
    }
    std::erase_if(mayMove, [](Rigidbody2D* rb) {
        const bool asleep = rb->body_ == nullptr || !rb->body_->IsAwake();
        if (asleep) {
            // Cleared together with the removal; a flag left set would make Stir ignore the body
            // when it wakes again.
            rb->mayMove_ = false;
        }
        return asleep;
    });
}

// An enabled collider may still be absent from the world, when its shapes could not be made or its
// body is switched off.
bool Physics::Impl::Participates(const Collider2D& c) {
    return c.IsActiveAndEnabled() && !c.fixtures_.empty() && c.body_ != nullptr &&
           c.body_->IsEnabled();
}

// ----- filter -----

bool Physics::Impl::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) {
    const Collider2D* a = ColliderOf(fixtureA);
    const Collider2D* b = ColliderOf(fixtureB);
    const int la = a->GetGameObject().Layer();
    const int lb = b->GetGameObject().Layer();
    // One direction is enough, as SetLayersCollide writes the bit in both layers' masks.
    if ((layerMasks[static_cast<size_t>(la)] & (1u << lb)) == 0) {
        return false;
    }
    // IgnoreCollision flags both colliders, so a pair with just one flag cannot be listed, and the
    // search is skipped for it.
    if (a->hasIgnores_ && b->hasIgnores_ && Ignored(a->id_, b->id_)) {
        return false;
    }
    // A first-entries trigger wants nothing more of a collider that came in once.
    if ((a->firstEntriesOnly_ && a->HasEntered(b->id_)) ||
        (b->firstEntriesOnly_ && b->HasEntered(a->id_))) {
        return false;
    }
    return true;
}

// The list is sorted and holds each pair with the smaller id first, so the order of the arguments
// does not matter: (7, 3) is looked up as (3, 7).
bool Physics::Impl::Ignored(std::uint64_t a, std::uint64_t b) const {
    const auto key = std::minmax(a, b);
    return std::binary_search(ignored.begin(), ignored.end(),
                              std::pair<std::uint64_t, std::uint64_t>(key.first, key.second));
}

// Box2D only flags the contacts and touches the proxies here; ShouldCollide is asked again in the
// next step, which is when contacts go or appear.
void Physics::Impl::Refilter(Collider2D& c) {
    LogFixtures(c.fixtures_);  // a layer that queries test may have changed
    for (b2Fixture* f : c.fixtures_) {
        f->Refilter();
    }
}

void Physics::Impl::RefilterAll() {
    for (Collider2D* c : colliders) {
        Refilter(*c);
    }
}

// ===== Physics =====

Physics::Physics(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}

// Defined here, where Impl is a complete type, as the unique_ptr needs that to delete it.
Physics::~Physics() = default;

// Sync has to come first, or Box2D would simulate the old poses and WriteBack would overwrite the
// game's moves with them. The listener only gathers events while the world is locked; components
// hear of them through DeliverEvents.
void Physics::Step(double dt) {
    Impl& w = *impl_;
    const auto fdt = static_cast<float>(dt);
    w.Sync();
    w.StartKinematicMoves(fdt);
    w.events.BeginStep();
    w.world.Step(fdt, kVelocityIterations, kPositionIterations);
    w.events.EndStep();
    w.EndKinematicMoves();
    w.WriteBack();
}

void Physics::SetQueriesHitTriggers(bool hit) {
    if (hit != queriesHitTriggers_) {
        queriesHitTriggers_ = hit;
        // The setting can alter the answer to a query anywhere, so one box covering the whole
        // plane is logged.
        b2AABB everywhere;
        everywhere.lowerBound = b2Vec2(-b2_maxFloat, -b2_maxFloat);
        everywhere.upperBound = b2Vec2(b2_maxFloat, b2_maxFloat);
        impl_->LogChange(everywhere);
    }
}

// Does not Sync, so moves and rebuilds still waiting are not counted yet.
std::uint64_t Physics::ChangeSerial() const {
    return impl_->changeSerial;
}

// Tells whether something changed in the box from lo to hi (in pixels) since the serial in seen,
// then moves seen on to the latest. It may say true without need, as logged boxes are only bounds.
// With seen at 10 and the serial at 13, entries 11, 12 and 13 are tested.
bool Physics::ChangedIn(Vec2 lo, Vec2 hi, std::uint64_t& seen) {
    Impl& w = *impl_;
    w.Sync();
    const std::uint64_t last = w.changeSerial;
    const std::uint64_t from = seen;
    seen = last;
    if (last == from) {
        return false;
    }
    // With 8 slots, being 9 changes behind means that the oldest entry needed has been
    // overwritten, so the answer has to be yes.
    if (last - from > w.changes.size() || from > last) {
        return true;  // the log no longer reaches back that far
    }
    b2AABB region;
    region.lowerBound = ToMetres(lo);
    region.upperBound = ToMetres(hi);
    for (std::uint64_t s = from + 1; s <= last; ++s) {
        if (b2TestOverlap(w.changes[s % w.changes.size()].box, region)) {
            return true;
        }
    }
    return false;
}

void Physics::NoteMoved(GameObject& object) {
    impl_->NoteMoved(object);
}

void Physics::ForgetMoved(GameObject& object) {
    impl_->ForgetMoved(object);
}

void Physics::DeliverEvents() {
    impl_->events.Deliver();
}

void Physics::DeliverExits() {
    impl_->events.DeliverExits();
}

void Physics::StopEvents() {
    impl_->events.Stop();
}

// Replaces an empty Box2D world by a fresh one at the same address, so references to world stay
// good. Ids, layer masks and the change log belong to Impl and carry on. With a body left it does
// nothing, as pointers to that body would dangle.
void Physics::ResetIfEmpty() {
    Impl& i = *impl_;
    if (!i.colliders.empty() || !i.bodies.empty() || i.world.GetBodyCount() != 0) {
        return;
    }
    // Read before the destructor runs, since the old world's settings are gone after it.
    const b2Vec2 gravity = i.world.GetGravity();
    const bool sleeping = i.world.GetAllowSleeping();
    i.world.~b2World();
    new (&i.world) b2World(gravity);
    i.world.SetAllowSleeping(sleeping);
    // A new world knows neither the filter nor the listener; without these two lines layers would
    // be ignored and no contact would be reported.
    i.world.SetContactFilter(&i);
    i.world.SetContactListener(&i.events);
}

void Physics::SetGravity(Vec2 gravity) {
    impl_->world.SetGravity(ToMetres(gravity));
}

Vec2 Physics::Gravity() const {
    const b2Vec2 g = impl_->world.GetGravity();
    return {g.x * kPixelsPerMetre, g.y * kPixelsPerMetre};
}

void Physics::SetAllowSleeping(bool allow) {
    impl_->world.SetAllowSleeping(allow);
}

// Symmetric: for layers 3 and 5 it changes bit 5 of mask 3 and bit 3 of mask 5. All colliders are
// then refiltered, since pairs that already touch were judged by the old masks.
void Physics::SetLayersCollide(int layerA, int layerB, bool collide) {
    BASE_CHECK(layerA >= 0 && layerA < 32 && layerB >= 0 && layerB < 32, "layers are 0..31");
    auto set = [&](int a, int b) {
        auto& mask = impl_->layerMasks[static_cast<size_t>(a)];
        mask = collide ? (mask | (1u << b)) : (mask & ~(1u << b));
    };
    set(layerA, layerB);
    set(layerB, layerA);
    impl_->RefilterAll();
}

// A layer outside 0..31 collides with nothing here, which also keeps the shift and the array index
// in range.
bool Physics::LayersCollide(int layerA, int layerB) const {
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) {
        return false;
    }
    return (impl_->layerMasks[static_cast<size_t>(layerA)] & (1u << layerB)) != 0;
}

void Physics::IgnoreCollision(Collider2D& a, Collider2D& b, bool ignore) {
    BASE_CHECK(a.ColliderId() != 0 && b.ColliderId() != 0, "colliders must be loaded first");
    Impl& w = *impl_;
    const auto key = std::minmax(a.id_, b.id_);
    const std::pair<std::uint64_t, std::uint64_t> pair(key.first, key.second);
    // The position found serves both as the test for presence and as the place to insert, which
    // keeps the list sorted for Ignored.
    auto it = std::lower_bound(w.ignored.begin(), w.ignored.end(), pair);
    const bool present = it != w.ignored.end() && *it == pair;
    if (ignore && !present) {
        w.ignored.insert(it, pair);
        // These flags stay set when the pair is taken out again; a stale one merely costs
        // ShouldCollide a search.
        a.hasIgnores_ = true;
        b.hasIgnores_ = true;
    } else if (!ignore && present) {
        w.ignored.erase(it);
    } else {
        // Nothing changed, so the contacts are not filtered again.
        return;
    }
    w.Refilter(a);
    w.Refilter(b);
}

bool Physics::IsIgnoringCollision(const Collider2D& a, const Collider2D& b) const {
    return impl_->Ignored(a.id_, b.id_);
}

// Includes the static bodies that Build makes for colliders without a rigidbody.
int Physics::BodyCount() const {
    return impl_->world.GetBodyCount();
}

int Physics::AwakeBodyCount() const {
    int n = 0;
    for (const b2Body* b = impl_->world.GetBodyList(); b != nullptr; b = b->GetNext()) {
        n += b->GetType() != b2_staticBody && b->IsAwake() ? 1 : 0;
    }
    return n;
}

// Counts Box2D contacts, not collider pairs: a box lying across two segments of an edge collider
// can count twice.
int Physics::TouchingContactCount() const {
    int n = 0;
    for (const b2Contact* c = impl_->world.GetContactList(); c != nullptr; c = c->GetNext()) {
        n += c->IsTouching() ? 1 : 0;
    }
    return n;
}

}  // namespace engine
