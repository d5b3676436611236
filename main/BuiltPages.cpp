#include "main/BuiltPages.h"

#include "main/MainLayer.h"

#if __has_include("main/PageHome.h")
#include "main/PageHome.h"
#define GDT_HAVE_PAGE_HOME 1
#endif

namespace PageRegistry {

std::map<int, Maker> builtPages()
{
    std::map<int, Maker> pages;
#ifdef GDT_HAVE_PAGE_HOME
    pages[MainLayer::kPageHome] = [](engine::Dictionary*) -> engine::Node* { return PageHome::create(); };
#endif
    return pages;
}

} // namespace PageRegistry
