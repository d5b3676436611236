#include "engine/NotificationCenter.h"
#include "engine/Value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

struct Target : Ref {};

class NotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override { centre.clear(); }
    void TearDown() override { centre.clear(); }
    NotificationCenter& centre = NotificationCenter::shared();
    Target a, b, c;
    std::vector<std::string> log;
};

} // namespace

TEST_F(NotificationCenterTest, BroadcastCarriesTheObjectToEveryObserverOfTheName)
{
    centre.addObserver(&a, [&](Ref* o) { log.push_back("a:" + dynamic_cast<String*>(o)->value()); }, "udid");
    centre.addObserver(&b, [&](Ref* o) { log.push_back(o ? "b:object" : "b:none"); }, "udid");
    centre.addObserver(&c, [&](Ref*) { log.push_back("c"); }, "other");
    RefPtr<String> text(new String("abc"));
    text->release();
    centre.post("udid", text.get());
    EXPECT_EQ(log, (std::vector<std::string>{"a:abc", "b:object"}));

    centre.removeObserver(&a, "udid");
    log.clear();
    centre.addObserver(&b, [&](Ref* o) { log.push_back(o ? "b2:object" : "b2:none"); }, "udid");  // replaces
    centre.post("udid");
    EXPECT_EQ(log, (std::vector<std::string>{"b2:none"}));
}

// The usual caller: an observer removes itself and registers again to send a new request.
// The new registration waits for the next post; an observer removed by an earlier handler
// of the same post is skipped.
TEST_F(NotificationCenterTest, ObserversChangeDuringAPost)
{
    centre.addObserver(&a, [&](Ref*) {
        log.push_back("a");
        centre.removeObserver(&a, "reply");
        centre.removeAllObservers(&b);
        centre.addObserver(&a, [&](Ref*) { log.push_back("a-again"); }, "reply");
        centre.addObserver(&c, [&](Ref*) { log.push_back("c"); }, "reply");
    }, "reply");
    centre.addObserver(&b, [&](Ref*) { log.push_back("b"); }, "reply");
    centre.addObserver(&b, [&](Ref*) { log.push_back("b-other"); }, "other");
    centre.post("reply");
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    log.clear();
    centre.post("reply");
    centre.post("other");
    EXPECT_EQ(log, (std::vector<std::string>{"a-again", "c"}));
    EXPECT_EQ(centre.observerCount("reply"), 2u);
}

// A handler may post again; the inner post sees the registrations of that moment.
TEST_F(NotificationCenterTest, NestedPostsAreSafe)
{
    int depth = 0;
    centre.addObserver(&a, [&](Ref*) {
        log.push_back("a" + std::to_string(depth));
        if (depth++ == 0) centre.post("ping");
    }, "ping");
    centre.addObserver(&b, [&](Ref*) { centre.removeAllObservers(&b); log.push_back("b"); }, "ping");
    centre.post("ping");
    EXPECT_EQ(log, (std::vector<std::string>{"a0", "a1", "b"}));
}
