#include "engine/IdlingResources.h"

#include <gtest/gtest.h>

#include <thread>

using engine::IdlingResources;

// Entries are named oldest first; replacing a held entry releases the old one (a request
// renames itself once it knows its address), and moved-from holders release nothing.
TEST(IdlingResources, HoldersReleaseExactlyTheirOwnEntry)
{
    ASSERT_TRUE(IdlingResources::idle());
    IdlingResources::Busy first = IdlingResources::busy("first");
    IdlingResources::Busy second = IdlingResources::busy("second");
    EXPECT_EQ(IdlingResources::busyNames(), (std::vector<std::string>{"first", "second"}));

    first = IdlingResources::busy("renamed");
    EXPECT_EQ(IdlingResources::busyNames(), (std::vector<std::string>{"second", "renamed"}));

    IdlingResources::Busy moved = std::move(second);
    EXPECT_FALSE(second.held());
    second.release();
    EXPECT_EQ(IdlingResources::busyNames().size(), 2u);
    {
        IdlingResources::Busy gone = std::move(moved);
    }
    EXPECT_EQ(IdlingResources::busyNames(), (std::vector<std::string>{"renamed"}));

    // A worker thread may end its entry.
    std::thread([held = std::move(first)]() mutable { held.release(); }).join();
    EXPECT_TRUE(IdlingResources::idle());
}
