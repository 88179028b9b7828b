// Handles to engine objects that read as null once the object is gone.
//
// Every GameObject and Component owns a shared Lifeline; a Ref<T> keeps the lifeline, never the
// object. Destroying an object flips the lifeline at the end of the frame (when the object is
// really deleted), so a Ref never dangles. Refs are cheap to copy (one reference count).
// Main thread only.
#pragma once

#include <concepts>
#include <cstddef>
#include <memory>

#include "base/Check.h"
#include "engine/core/Recycled.h"

namespace engine {

struct Lifeline {
    bool alive = true;
};

// Base of everything a Ref can point at. Objects and their lifelines live in recycled blocks
// (engine/core/Recycled.h): a game that keeps making and deleting the same kinds of objects does
// not go back to the heap for them.
class Object {
public:
    Object() : lifeline_(std::allocate_shared<Lifeline>(recycled::Allocator<Lifeline>())) {}
    static void* operator new(std::size_t size) { return recycled::Take(size); }
    static void operator delete(void* block, std::size_t size) { recycled::Give(block, size); }
    virtual ~Object() { lifeline_->alive = false; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    [[nodiscard]] const std::shared_ptr<Lifeline>& GetLifeline() const { return lifeline_; }
    [[nodiscard]] bool IsAlive() const { return lifeline_->alive; }

protected:
    friend class Engine;
    // Called by the engine just before deletion, so refs read null during the teardown itself.
    void EndLifeline() { lifeline_->alive = false; }

private:
    std::shared_ptr<Lifeline> lifeline_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
    Ref(T* object)          // NOLINT(google-explicit-constructor)
        : life_(object != nullptr ? object->GetLifeline() : nullptr), ptr_(object) {}
    Ref(T& object) : Ref(&object) {}  // NOLINT(google-explicit-constructor)

    template <class U>
    requires std::convertible_to<U*, T*> Ref(
        const Ref<U>& other)  // NOLINT(google-explicit-constructor)
        : Ref(other.Get()) {}

    // The object, or null once it is gone.
    [[nodiscard]] T* Get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const {
        T* p = Get();
        BASE_CHECK(p != nullptr, "Ref used after its object was destroyed (test it first)");
        return p;
    }
    T& operator*() const { return *operator->(); }

    void Reset() {
        life_.reset();
        ptr_ = nullptr;
    }

    // Two refs are equal when they point at the same live object, or are both null.
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return static_cast<const void*>(Get()) == static_cast<const void*>(other.Get());
    }
    bool operator==(const T* other) const { return Get() == other; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
    std::shared_ptr<Lifeline> life_;
    T* ptr_ = nullptr;
};

}  // namespace engine
