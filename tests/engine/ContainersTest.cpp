/*
 * Checks reference counting and the two containers built on it. Objects start with a release
 * pending in the autorelease pool, so a test that looks at lifetimes drains the pool and then
 * counts what is left. The container tests hold their container in a RefPtr and cover order, typed
 * reads and shallow copies.
 */
#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Value.h"

#include <gtest/gtest.h>

#include <limits>

using namespace engine;

namespace {
// Counts itself in and out of the caller's int, so a test can see destruction without touching a
// freed object.
struct Tracked : Ref {
    explicit Tracked(int* alive) : alive_(alive) { ++*alive_; }
    ~Tracked() override { --*alive_; }
    int* alive_;
};
} // namespace

// Objects made with a pending release live until the pool drains, unless someone keeps them.
TEST(Ref, AutoreleasedObjectsGoAwayAtDrainUnlessRetained)
{
    int alive = 0;
    auto* kept = makeAutoreleased<Tracked>(&alive);
    makeAutoreleased<Tracked>(&alive);
    RefPtr<Tracked> holder = kept;
    EXPECT_EQ(alive, 2);
    AutoreleasePool::drain();
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(kept->refCount(), 1u);
    holder = nullptr;
    EXPECT_EQ(alive, 0);
}

// Assigning the same object must not release it on the way (the classic retain/release order bug).
TEST(Ref, SelfAssignmentKeepsObject)
{
    int alive = 0;
    RefPtr<Tracked> p(makeAutoreleased<Tracked>(&alive));
    AutoreleasePool::drain();
    // After the drain p holds the only reference, so releasing the old pointer before retaining
    // the new one would destroy the object here.
    p = p.get();
    p = p;
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(p->refCount(), 1u);
}

TEST(Dictionary, KeepsInsertionOrderAndPlaceOnReplace)
{
    RefPtr<Dictionary> d = Dictionary::create();
    d->setInt("b", 1);
    d->setInt("a", 2);
    d->setInt("c", 3);
    d->setString("a", "x");
    d->remove("b");
    // A removed key loses its place: b, a, c becomes a, c, and b returns at the end.
    d->setInt("b", 4);
    EXPECT_EQ(d->keys(), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(d->getString("a"), "x");
    EXPECT_EQ(d->getInt("b"), 4);
    AutoreleasePool::drain();
}

TEST(Dictionary, TypedReadsFallBackOnMissingOrWrongKind)
{
    RefPtr<Dictionary> d = Dictionary::create();
    d->setString("s", "text");
    d->setDouble("n", 3.9);
    d->setBool("b", true);
    d->setDouble("huge", 1e300);
    d->setDouble("nan", std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(d->getInt("s", -7), -7);
    EXPECT_EQ(d->getString("n", "def"), "def");
    EXPECT_EQ(d->getInt("n"), 3);
    EXPECT_EQ(d->getInt("b", 5), 5) << "a Boolean is not a number";
    EXPECT_FALSE(d->getBool("n"));
    EXPECT_EQ(d->getArray("s"), nullptr);
    EXPECT_EQ(d->getInt("huge"), std::numeric_limits<int>::max());
    // NaN is still a number, so it reads as 0 and not as the fallback 9.
    EXPECT_EQ(d->getInt("nan", 9), 0);
    EXPECT_EQ(d->getInt("missing", 11), 11);
    AutoreleasePool::drain();
}

TEST(Dictionary, ShallowCopySharesValues)
{
    RefPtr<Dictionary> d = Dictionary::create();
    d->setString("k", "v");
    RefPtr<Dictionary> c = d->copy();
    // Compares pointers: both dictionaries hold the same value object.
    EXPECT_EQ(c->get("k"), d->get("k"));
    c->setString("k2", "w");
    EXPECT_FALSE(d->has("k2"));
    AutoreleasePool::drain();
}

TEST(Array, RemoveAndIndex)
{
    RefPtr<Array> a = Array::create();
    auto* x = String::create("x");
    auto* y = String::create("y");
    a->add(x);
    a->add(y);
    a->add(x);
    EXPECT_EQ(a->indexOf(y), 1);
    // Only the first match goes: x, y, x becomes y, x.
    a->remove(x);
    EXPECT_EQ(a->count(), 2u);
    EXPECT_EQ(a->at(0), y);
    EXPECT_EQ(a->at(5), nullptr);
    RefPtr<Array> copy = a->copy();
    a->clear();
    EXPECT_EQ(copy->count(), 2u);
    AutoreleasePool::drain();
}
