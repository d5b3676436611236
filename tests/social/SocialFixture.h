#pragma once

#include "tests/main/AccountFixture.h"

#include "main/PageRegistry.h"
#include "social/SocialPages.h"

// The main scene with this folder's pages registered, as the application registers them.
class SocialTest : public AccountTest {
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        for (auto& [number, maker] : socialPages()) PageRegistry::registerPage(number, maker);
    }
    template <class Page>
    Page* open(int number)
    {
        return dynamic_cast<Page*>(openPage(number));
    }
};
