#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace engine {

// Base of every engine object: an intrusive reference count.
// A new object starts with one reference owned by its creator. `autorelease` hands that
// reference to the pool, which drops it at the end of the frame: objects made by `create`
// and kept by nobody go away then.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain() { ++refCount_; }
    void release();
    Ref* autorelease();
    uint32_t refCount() const { return refCount_; }

protected:
    Ref() = default;

private:
    uint32_t refCount_ = 1;
};

// Drops the references handed over by `autorelease`. The director drains it once a frame;
// tests drain it when they step time by hand.
class AutoreleasePool {
public:
    static void add(Ref* object);
    static void drain();
    static size_t pending();
};

// Makes a T with one pending release, the way every `create` does.
template <class T, class... Args>
T* makeAutoreleased(Args&&... args)
{
    T* object = new T(std::forward<Args>(args)...);
    object->autorelease();
    return object;
}

// Holds one reference. Assigning retains the new object, releases the old one, and does
// nothing when both are the same.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(T* object) : ptr_(object) { if (ptr_) ptr_->retain(); }
    RefPtr(const RefPtr& other) : RefPtr(other.ptr_) {}
    RefPtr(RefPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& other) : RefPtr(other.get()) {}
    ~RefPtr() { if (ptr_) ptr_->release(); }

    RefPtr& operator=(T* object) { reset(object); return *this; }
    RefPtr& operator=(const RefPtr& other) { reset(other.ptr_); return *this; }
    RefPtr& operator=(RefPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(ptr_, std::exchange(other.ptr_, nullptr));
            if (old) old->release();
        }
        return *this;
    }

    void reset(T* object = nullptr)
    {
        if (object == ptr_) return;
        if (object) object->retain();
        T* old = std::exchange(ptr_, object);
        if (old) old->release();
    }

    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    bool operator==(const RefPtr& other) const { return ptr_ == other.ptr_; }
    bool operator==(const T* other) const { return ptr_ == other; }

private:
    T* ptr_ = nullptr;
};

} // namespace engine
