#include "main/BuiltPages.h"

#include "main/MainLayer.h"
#include "main/PageHome.h"

namespace PageRegistry {

std::map<int, Maker> builtPages()
{
    std::map<int, Maker> pages;
    pages[MainLayer::kPageHome] = [](engine::Dictionary*) -> engine::Node* { return PageHome::create(); };
    return pages;
}

} // namespace PageRegistry
