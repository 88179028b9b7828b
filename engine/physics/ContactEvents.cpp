#include "engine/physics/ContactEvents.h"

#include <algorithm>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/FixtureData.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PlatformEffector2D.h"

namespace engine {

namespace {

Vec2 ToWorld(b2Vec2 v) {
    return {v.x * kPixelsPerMetre, v.y * kPixelsPerMetre};
}

}  // namespace

// Indexing and the object ref keep this safe against components added, removed or objects
// deleted by f itself. An object none of whose components handles the hook costs one look.
template <class F>
void ContactEvents::ForReceivers(Collider2D* collider, Component::Hook hook, F&& f) {
    if (collider == nullptr || !collider->GetGameObject().MayUse(hook)) {
        return;
    }
    const Ref<GameObject> object(collider->GetGameObject());
    const size_t n = object->Components().size();
    for (size_t i = 0; i < n && object; ++i) {
        Component& receiver = *object->Components()[i];
        if (receiver.MayUse(hook) && receiver.IsActiveAndEnabled() && receiver.HasStarted()) {
            f(receiver);
        }
    }
    if (GameObject* o = object.Get(); o != nullptr && o->hooksToCheck_) {
        o->hooksToCheck_ = false;
        o->RefreshHooks();  // a receiver's hook proved to be the empty base version
    }
}

// ----- events -----

ContactEvents::Pair* ContactEvents::FindTrigger(std::vector<Pair>& table, std::uint64_t lo,
                                                std::uint64_t hi) {
    auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(lo, hi),
                               [](const Pair& p, const std::pair<std::uint64_t, std::uint64_t>& k) {
                                   return p.lo < k.first || (p.lo == k.first && p.hi < k.second);
                               });
    return (it != table.end() && it->lo == lo && it->hi == hi) ? &*it : nullptr;
}

// Room for a full container up front: growing these mid-play would allocate in steps that
// otherwise allocate nothing.
ContactEvents::ContactEvents(Physics::Impl& world) : world_(&world), pairs_(2048) {
    triggers_.reserve(128);
    queue_.reserve(256);
    delivering_.reserve(256);
    stays_.reserve(128);
}

void ContactEvents::Queue(Kind kind, const Pair& pair) {
    Event& e = queue_.emplace_back();
    e.kind = kind;
    e.lo = pair.lo;
    e.hi = pair.hi;
    e.seq = seq_++;
    e.a = pair.a;
    e.b = pair.b;
}

void ContactEvents::BeginStep() {
    ++step_;
}

void ContactEvents::EndStep() {
    stays_.clear();
    for (const Pair& p : triggers_) {
        if (p.bornStep < step_) {
            stays_.push_back(Stay{p.lo, p.hi});
        }
    }
}

bool ContactEvents::EnterQueued(std::uint64_t lo, std::uint64_t hi) const {
    return std::any_of(queue_.begin(), queue_.end(), [&](const Event& e) {
        return e.kind == Kind::Enter && e.lo == lo && e.hi == hi;
    });
}

void ContactEvents::BeginContact(b2Contact* contact) {
    Collider2D* ca = ColliderOf(contact->GetFixtureA());
    Collider2D* cb = ColliderOf(contact->GetFixtureB());
    const bool flipped = ca->id_ > cb->id_;
    Collider2D* a = flipped ? cb : ca;
    Collider2D* b = flipped ? ca : cb;
    const bool trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    Pair fresh;
    fresh.lo = a->id_;
    fresh.hi = b->id_;
    fresh.a = a;
    fresh.b = b;
    fresh.trigger = trigger;
    fresh.bornStep = step_;
    Pair* pair = nullptr;
    if (trigger) {
        pair = FindTrigger(triggers_, a->id_, b->id_);
        if (pair == nullptr && (a->firstEntriesOnly_ || b->firstEntriesOnly_)) {
            // A first-entries trigger keeps no pair: one enter, then the filter drops the contact
            // in the next step (the entry is on record by then) and keeps it from coming back.
            // Refiltering the other side's fixture flags its few contacts, not the volume's.
            const Collider2D* volume = a->firstEntriesOnly_ ? a : b;
            b2Fixture* other = ColliderOf(contact->GetFixtureA()) == volume
                                   ? contact->GetFixtureB()
                                   : contact->GetFixtureA();
            other->Refilter();
            if (!EnterQueued(a->id_, b->id_) && !(a->firstEntriesOnly_ && a->HasEntered(b->id_)) &&
                !(b->firstEntriesOnly_ && b->HasEntered(a->id_))) {
                Queue(Kind::Enter, fresh);
            }
            return;
        }
        if (pair == nullptr) {
            auto it = std::lower_bound(triggers_.begin(), triggers_.end(), fresh,
                                       [](const Pair& x, const Pair& y) {
                                           return x.lo < y.lo || (x.lo == y.lo && x.hi < y.hi);
                                       });
            pair = &*triggers_.insert(it, fresh);
        }
    } else {
        // Box2D wakes both bodies as they start touching.
        world_->StirBodyOf(*a);
        world_->StirBodyOf(*b);
        pair = pairs_.Find(a->id_, b->id_);
        if (pair == nullptr) {
            pair = pairs_.Insert(fresh);
        }
    }
    if (pair->count++ > 0) {
        return;  // another segment of the same two colliders
    }
    pair->bornStep = step_;
    if (pair->trigger) {
        Queue(Kind::Enter, *pair);
        return;
    }
    Queue(Kind::Contact, *pair);
    Event& e = queue_.back();
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    const int count = contact->GetManifold()->pointCount;
    e.pointCount = count;
    for (int i = 0; i < count; ++i) {
        e.points[static_cast<size_t>(i)] = ToWorld(wm.points[i]);
    }
    // Box2D's normal points from fixture A to fixture B.
    const Vec2 n = ToWorld(wm.normal) * (1.0f / kPixelsPerMetre);
    e.normal = flipped ? Vec2{-n.x, -n.y} : n;
    const b2Body* bodyA = contact->GetFixtureA()->GetBody();
    const b2Body* bodyB = contact->GetFixtureB()->GetBody();
    const b2Vec2 at = count > 0 ? wm.points[0] : bodyA->GetWorldCenter();
    const Vec2 rel = ToWorld(bodyB->GetLinearVelocityFromWorldPoint(at) -
                             bodyA->GetLinearVelocityFromWorldPoint(at));
    e.relativeVelocity = flipped ? Vec2{-rel.x, -rel.y} : rel;
}

void ContactEvents::EndContact(b2Contact* contact) {
    if (!passing_.empty()) {
        std::erase(passing_, contact);
    }
    const Collider2D* ca = ColliderOf(contact->GetFixtureA());
    const Collider2D* cb = ColliderOf(contact->GetFixtureB());
    const auto key = std::minmax(ca->id_, cb->id_);
    const bool trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    if (!trigger) {
        // Box2D wakes both bodies as they stop touching (also when a fixture goes).
        world_->StirBodyOf(*ca);
        world_->StirBodyOf(*cb);
        Pair* pair = pairs_.Find(key.first, key.second);
        if (pair != nullptr && --pair->count == 0) {
            pairs_.Erase(pair);
        }
        return;
    }
    // A first-entries trigger's contacts have no pair: they end in silence.
    Pair* pair = FindTrigger(triggers_, key.first, key.second);
    if (pair == nullptr || --pair->count > 0) {
        return;
    }
    Queue(Kind::Exit, *pair);
    triggers_.erase(triggers_.begin() + (pair - triggers_.data()));
}

void ContactEvents::CancelBegin(std::uint64_t lo, std::uint64_t hi) {
    for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
        if (it->kind == Kind::Contact && it->lo == lo && it->hi == hi) {
            it->kind = Kind::None;
            return;
        }
    }
}

void ContactEvents::PreSolve(b2Contact* contact, const b2Manifold* oldManifold) {
    const bool effectorA = HasEffector(contact->GetFixtureA());
    if (!effectorA && !HasEffector(contact->GetFixtureB())) {
        return;
    }
    const Collider2D* ca = ColliderOf(contact->GetFixtureA());
    const Collider2D* cb = ColliderOf(contact->GetFixtureB());
    if (!passing_.empty() &&
        std::find(passing_.begin(), passing_.end(), contact) != passing_.end()) {
        contact->SetEnabled(false);
        return;
    }
    if (oldManifold->pointCount > 0) {
        return;  // decided when the contact began
    }
    // The platform decides from which side a body may come through, once per contact: a body
    // let in keeps passing until it is clear, even where the normal flips half-way.
    const bool platformIsA = effectorA && ca->effector_ != nullptr;
    const PlatformEffector2D& effector = *(platformIsA ? ca->effector_ : cb->effector_);
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    const Vec2 n{wm.normal.x, wm.normal.y};
    const Vec2 fromPlatform = platformIsA ? n : Vec2{-n.x, -n.y};
    if (!effector.Holds(fromPlatform)) {
        contact->SetEnabled(false);
        passing_.push_back(contact);
        const auto key = std::minmax(ca->id_, cb->id_);
        CancelBegin(key.first, key.second);
    }
}

void ContactEvents::Dispatch(const Event& e) {
    using W = Physics::Impl;
    switch (e.kind) {
        case Kind::None:
            return;
        case Kind::Contact: {
            // What the step reported stands: a collider switched off by an earlier callback of
            // this delivery still gets, and still gives, its contacts of the step.
            if (!e.a || !e.b) {
                return;
            }
            const Ref<GameObject> objectA(e.a->GetGameObject());
            const Ref<GameObject> objectB(e.b->GetGameObject());
            const Contact fromA{e.a,          e.b,      objectB,           e.points,
                                e.pointCount, e.normal, e.relativeVelocity};
            const Contact fromB{e.b,
                                e.a,
                                objectA,
                                e.points,
                                e.pointCount,
                                Vec2{-e.normal.x, -e.normal.y},
                                Vec2{-e.relativeVelocity.x, -e.relativeVelocity.y}};
            ForReceivers(e.a.Get(), Component::kHookContact,
                         [&](Component& c) { c.OnContact(fromA); });
            ForReceivers(e.b.Get(), Component::kHookContact,
                         [&](Component& c) { c.OnContact(fromB); });
            return;
        }
        case Kind::Enter:
            if (!e.a || !e.b || !W::Participates(*e.a) || !W::Participates(*e.b)) {
                return;
            }
            // The entry is on record from the moment its delivery begins.
            if (e.a->firstEntriesOnly_) {
                e.a->RecordEntry(e.b->id_);
            }
            if (e.b->firstEntriesOnly_) {
                e.b->RecordEntry(e.a->id_);
            }
            ForReceivers(e.a.Get(), Component::kHookTriggerEnter, [&](Component& c) {
                if (Collider2D* other = e.b.Get()) {
                    c.OnTriggerEnter(*other);
                }
            });
            ForReceivers(e.b.Get(), Component::kHookTriggerEnter, [&](Component& c) {
                if (Collider2D* other = e.a.Get()) {
                    c.OnTriggerEnter(*other);
                }
            });
            return;
        case Kind::Exit:
            if (!e.a || !e.b) {
                return;
            }
            ForReceivers(e.a.Get(), Component::kHookTriggerExit, [&](Component& c) {
                if (Collider2D* other = e.b.Get()) {
                    c.OnTriggerExit(*other);
                }
            });
            ForReceivers(e.b.Get(), Component::kHookTriggerExit, [&](Component& c) {
                if (Collider2D* other = e.a.Get()) {
                    c.OnTriggerExit(*other);
                }
            });
            return;
    }
}

void ContactEvents::DispatchBatch() {
    delivering_.swap(queue_);
    std::sort(delivering_.begin(), delivering_.end(), [](const Event& x, const Event& y) {
        if (x.lo != y.lo) {
            return x.lo < y.lo;
        }
        if (x.hi != y.hi) {
            return x.hi < y.hi;
        }
        return x.seq < y.seq;
    });
    for (const Event& e : delivering_) {
        if (!stopped_) {
            Dispatch(e);
        }
    }
    delivering_.clear();
}

void ContactEvents::DeliverQueued() {
    // Exits raised by the calls themselves land in queue_ and go round again; each exit ends
    // a pair, so this stops.
    while (!queue_.empty() && !stopped_) {
        DispatchBatch();
    }
}

void ContactEvents::Deliver() {
    if (inDelivery_) {
        return;
    }
    inDelivery_ = true;
    if (!queue_.empty()) {
        DispatchBatch();
    }
    using W = Physics::Impl;
    for (const Stay& s : stays_) {
        // Still a pair now: calls made so far may have ended it (its colliders then read as
        // switched off), and a pair's colliders are alive while it lasts.
        const Pair* pair = stopped_ ? nullptr : FindTrigger(triggers_, s.lo, s.hi);
        if (pair == nullptr) {
            continue;
        }
        Collider2D* a = pair->a;
        Collider2D* b = pair->b;
        if (!W::Participates(*a) || !W::Participates(*b) ||
            (!a->GetGameObject().MayUse(Component::kHookTriggerStay) &&
             !b->GetGameObject().MayUse(Component::kHookTriggerStay))) {
            continue;
        }
        const Ref<Collider2D> refA(a);
        const Ref<Collider2D> refB(b);
        ForReceivers(a, Component::kHookTriggerStay, [&](Component& c) {
            if (Collider2D* other = refB.Get()) {
                c.OnTriggerStay(*other);
            }
        });
        ForReceivers(refB.Get(), Component::kHookTriggerStay, [&](Component& c) {
            if (Collider2D* other = refA.Get()) {
                c.OnTriggerStay(*other);
            }
        });
    }
    stays_.clear();
    DeliverQueued();
    inDelivery_ = false;
}

void ContactEvents::DeliverExits() {
    if (inDelivery_ || queue_.empty()) {
        return;
    }
    inDelivery_ = true;
    DeliverQueued();
    inDelivery_ = false;
}

void ContactEvents::Stop() {
    stopped_ = true;
    queue_.clear();
    stays_.clear();
}

}  // namespace engine
