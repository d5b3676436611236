#include "engine/Ref.h"

#include <cassert>
#include <vector>

namespace engine {

namespace {
std::vector<Ref*>& pool()
{
    static std::vector<Ref*> objects;
    return objects;
}
} // namespace

Ref::~Ref() = default;

void Ref::release()
{
    assert(refCount_ > 0);
    if (--refCount_ == 0) delete this;
}

Ref* Ref::autorelease()
{
    AutoreleasePool::add(this);
    return this;
}

void AutoreleasePool::add(Ref* object) { pool().push_back(object); }

void AutoreleasePool::drain()
{
    // Releasing may destroy objects whose destructors autorelease others: keep draining.
    auto& objects = pool();
    while (!objects.empty()) {
        std::vector<Ref*> batch;
        batch.swap(objects);
        for (Ref* object : batch) object->release();
    }
}

size_t AutoreleasePool::pending() { return pool().size(); }

} // namespace engine

// A C entry point, so that harnesses which may or may not link the engine (the test
// environment object) can drain the pool between cases through a weak reference.
extern "C" void gdtDrainAutoreleasePool()
{
    engine::AutoreleasePool::drain();
}
