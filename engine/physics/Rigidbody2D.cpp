/*
 * Ties a game object to a Box2D body, with world units and degrees on the game's side and metres
 * and radians on Box2D's. OnLoad checks the content values and registers with the physics world;
 * the first OnEnable after that makes the body, and later switches only put it in the world or
 * take it out. Setters for settings store the value and pass it on when a body exists, while
 * velocities go to the pending fields only until then. Changes that may set the body moving end in
 * Stir.
 */
#include "engine/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <numbers>

#include "base/Check.h"
#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

b2BodyType ToBox2D(Rigidbody2D::BodyType type) {
    switch (type) {
        case Rigidbody2D::BodyType::Kinematic:
            return b2_kinematicBody;
        case Rigidbody2D::BodyType::Static:
            return b2_staticBody;
        // Dynamic shares the final return, so the function has a result for every value of the
        // enum.
        case Rigidbody2D::BodyType::Dynamic:
            break;
    }
    return b2_dynamicBody;
}

b2Vec2 ToMetres(Vec2 v) {
    return {v.x / kPixelsPerMetre, v.y / kPixelsPerMetre};
}

Vec2 ToWorld(b2Vec2 v) {
    return {v.x * kPixelsPerMetre, v.y * kPixelsPerMetre};
}

}  // namespace

Rigidbody2D::~Rigidbody2D() {
    // physics_ stays null until OnLoad, so a component that was never loaded has nothing to
    // unregister.
    if (physics_ != nullptr) {
        physics_->Internals().Unregister(*this);
    }
}

void Rigidbody2D::Reflect(Fields& fields) {
    fields.Field("bodyType", bodyType_);
    fields.Field("simulated", simulated_);
    fields.Field("mass", mass_);
    fields.Field("useAutoMass", useAutoMass_);
    fields.Field("gravityScale", gravityScale_);
    fields.Field("linearDrag", linearDrag_);
    fields.Field("angularDrag", angularDrag_);
    fields.Field("fixedRotation", fixedRotation_);
    // Content's value lands in the pending field, which CreateBody converts to radians for the new
    // body.
    fields.Field("angularVelocity", pendingAngularVelocity_);
}

void Rigidbody2D::OnLoad() {
    // Content sets the text, the code reads type_; both are brought in line here, and an unknown
    // name becomes Dynamic in both.
    if (bodyType_ == "Dynamic") {
        type_ = BodyType::Dynamic;
    } else if (bodyType_ == "Kinematic") {
        type_ = BodyType::Kinematic;
    } else if (bodyType_ == "Static") {
        type_ = BodyType::Static;
    } else {
        Log::Error("Rigidbody2D on \"" + GetGameObject().name + "\": bodyType \"" + bodyType_ +
                   "\" is not one of \"Dynamic\", \"Kinematic\", \"Static\"; using \"Dynamic\"");
        bodyType_ = "Dynamic";
        type_ = BodyType::Dynamic;
    }
    // Zero is refused as well. SetMass has the same limit but keeps the old mass instead of
    // falling back to 1.
    if (mass_ <= 0.0f) {
        Log::Error("Rigidbody2D on \"" + GetGameObject().name + "\": mass " +
                   std::to_string(mass_) + " must be above 0; using 1");
        mass_ = 1.0f;
    }
    physics_ = &GetEngine().GetPhysics();
    physics_->Internals().Register(*this);
}

void Rigidbody2D::CreateBody() {
    Physics::Impl& w = physics_->Internals();
    BASE_CHECK(!w.world.IsLocked(), "bodies cannot be made during the Box2D step");
    const Transform& t = GetTransform();
    b2BodyDef def;
    def.type = ToBox2D(type_);
    def.position = ToMetres(t.Position().XY());
    def.angle = t.Rotation() * kDegToRad;
    def.linearVelocity = ToMetres(pendingVelocity_);
    def.angularVelocity = pendingAngularVelocity_ * kDegToRad;
    def.linearDamping = linearDrag_;
    def.angularDamping = angularDrag_;
    def.gravityScale = gravityScale_;
    def.fixedRotation = fixedRotation_;
    def.enabled = simulated_;
    // Lets code that holds only the b2Body get back to this component.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    body_ = w.world.CreateBody(&def);
    // The body was just placed from this transform, so it already matches this version.
    syncedVersion_ = t.Version();
    ApplyMass();
    Stir();
}

void Rigidbody2D::Stir() {
    if (physics_ != nullptr && body_ != nullptr) {
        physics_->Internals().Stir(*this);
    }
}

void Rigidbody2D::OnEnable() {
    // Without OnLoad there is no physics world to make a body in.
    if (physics_ == nullptr) {
        return;
    }
    if (body_ == nullptr) {
        CreateBody();
        // Colliders on this object and its children may belong to the new body from now on, so
        // physics is told after the body exists.
        physics_->Internals().BodiesChangedUnder(GetGameObject());
    } else {
        // Enabling the component does not override simulated: with simulated_ false the body stays
        // out of the world.
        SetInWorld(simulated_);
        GetTransform().NoteChange();  // moves made while it was out of the world apply now
        Stir();
    }
}

void Rigidbody2D::OnDisable() {
    if (body_ != nullptr) {
        SetInWorld(false);
    }
}

void Rigidbody2D::SetInWorld(bool in) {
    // Only a real switch is logged and passed on; asking for the state the body is already in does
    // nothing.
    if (body_->IsEnabled() != in) {
        Physics::Impl& w = physics_->Internals();
        w.LogBody(*body_, false);  // what queries find there changes
        body_->SetEnabled(in);
    }
}

void Rigidbody2D::OnDestroy() {
    if (physics_ != nullptr) {
        Physics::Impl& w = physics_->Internals();
        GameObject& o = GetGameObject();
        // The body is unregistered before the notice about changed bodies goes out, so it no
        // longer counts when the notice is handled.
        w.Unregister(*this);
        w.BodiesChangedUnder(o);
    }
}

bool Rigidbody2D::InWorld() const {
    return body_ != nullptr && body_->IsEnabled();
}

void Rigidbody2D::SetBodyType(BodyType type) {
    type_ = type;
    bodyType_ = type == BodyType::Dynamic     ? "Dynamic"
                : type == BodyType::Kinematic ? "Kinematic"
                                              : "Static";
    if (body_ != nullptr) {
        body_->SetType(ToBox2D(type));
        // Box2D's SetType recomputes the mass from the fixtures, so a set mass has to be put back.
        ApplyMass();
        Stir();
    }
}

void Rigidbody2D::SetSimulated(bool simulated) {
    simulated_ = simulated;
    if (body_ != nullptr) {
        // Simulated alone is not enough: a switched-off component or inactive object keeps the
        // body out until OnEnable.
        SetInWorld(simulated && IsActiveAndEnabled());
        if (simulated) {
            GetTransform().NoteChange();  // moves made while it was out of the world apply now
            Stir();
        }
    }
}

void Rigidbody2D::ApplyMass() {
    if (body_ == nullptr) {
        return;
    }
    // Goes back to the mass the fixtures' area and density give. For auto mass, and for static and
    // kinematic bodies, which have no mass in Box2D, that is all there is to do.
    body_->ResetMassData();
    if (useAutoMass_ || type_ != BodyType::Dynamic) {
        return;
    }
    // Keep the shape's centre and spread, scale to the set mass (inertia scales with it).
    b2MassData md;
    body_->GetMassData(&md);
    // Box2D gives inertia about the body's origin, so the part due to the centre's distance is
    // taken off before scaling and added again for the new mass. Shapes with mass 4, centre (1, 0)
    // and inertia 6 have 2 about their centre; a set mass of 2 gives ratio 0.5 and inertia 2 * 0.5
    // + 2 * 1 = 3.
    const float centreTerm = md.mass * b2Dot(md.center, md.center);
    // Shapes that give no mass would mean dividing by zero, so the ratio is 1 then.
    const float ratio = md.mass > 0.0f ? mass_ / md.mass : 1.0f;
    md.I = (md.I - centreTerm) * ratio + mass_ * b2Dot(md.center, md.center);
    md.mass = mass_;
    body_->SetMassData(&md);
}

float Rigidbody2D::Mass() const {
    // With a body this is the mass in effect: the shapes' own under auto mass, and 0 for a static
    // or kinematic body.
    return body_ != nullptr ? body_->GetMass() : mass_;
}

void Rigidbody2D::SetMass(float kilograms) {
    // A mass of 0 or less is ignored and the old one stays.
    if (kilograms > 0.0f) {
        mass_ = kilograms;
        ApplyMass();
    }
}

void Rigidbody2D::SetUseAutoMass(bool autoMass) {
    useAutoMass_ = autoMass;
    ApplyMass();
}

void Rigidbody2D::SetGravityScale(float scale) {
    gravityScale_ = scale;
    if (body_ != nullptr) {
        body_->SetGravityScale(scale);
    }
}

void Rigidbody2D::SetLinearDrag(float drag) {
    linearDrag_ = drag;
    if (body_ != nullptr) {
        body_->SetLinearDamping(drag);
    }
}

void Rigidbody2D::SetAngularDrag(float drag) {
    angularDrag_ = drag;
    if (body_ != nullptr) {
        body_->SetAngularDamping(drag);
    }
}

void Rigidbody2D::SetFixedRotation(bool fixed) {
    fixedRotation_ = fixed;
    if (body_ != nullptr) {
        body_->SetFixedRotation(fixed);
        // SetFixedRotation also resets the mass data in Box2D, so the set mass is applied again.
        ApplyMass();
    }
}

Vec2 Rigidbody2D::Velocity() const {
    return body_ != nullptr ? ToWorld(body_->GetLinearVelocity()) : pendingVelocity_;
}

void Rigidbody2D::SetVelocity(Vec2 velocity) {
    if (body_ != nullptr) {
        body_->SetLinearVelocity(ToMetres(velocity));
        Stir();
    } else {
        pendingVelocity_ = velocity;
    }
}

float Rigidbody2D::AngularVelocity() const {
    // Dividing undoes the conversion: pi radians per second reads as 180 degrees per second.
    return body_ != nullptr ? body_->GetAngularVelocity() / kDegToRad : pendingAngularVelocity_;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    if (body_ != nullptr) {
        body_->SetAngularVelocity(degreesPerSecond * kDegToRad);
        Stir();
    } else {
        pendingAngularVelocity_ = degreesPerSecond;
    }
}

void Rigidbody2D::AddForce(Vec2 force) {
    // A push on a body that is out of the world is dropped, not kept for its return.
    if (InWorld()) {
        // Only the length unit differs between the two sides, so the conversion for lengths also
        // fits forces and impulses. The true wakes a sleeping body.
        body_->ApplyForceToCenter(ToMetres(force), true);
        Stir();
    }
}

void Rigidbody2D::AddImpulse(Vec2 impulse) {
    if (InWorld()) {
        body_->ApplyLinearImpulseToCenter(ToMetres(impulse), true);
        Stir();
    }
}

void Rigidbody2D::MovePosition(Vec2 position) {
    // Only notes the target; nothing moves here, and a second call before the target is used
    // replaces the first. anyMoving tells physics that some body has a target waiting.
    moveTarget_ = position;
    moving_ = true;
    if (physics_ != nullptr) {
        physics_->Internals().anyMoving = true;
    }
}

Vec2 Rigidbody2D::Position() const {
    return body_ != nullptr ? ToWorld(body_->GetPosition()) : GetTransform().Position().XY();
}

bool Rigidbody2D::IsAwake() const {
    return body_ != nullptr && body_->IsAwake();
}

void Rigidbody2D::WakeUp() {
    if (body_ != nullptr) {
        body_->SetAwake(true);
        Stir();
    }
}

}  // namespace engine
