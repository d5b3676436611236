/*
 * Maps page numbers to functions that call the matching page's create(), ignoring the parameters
 * they receive.
 */
#include "main/BuiltPages.h"

#include "main/MainLayer.h"
#include "main/PageHelp.h"
#include "main/PageHome.h"
#include "main/PageOption.h"

namespace PageRegistry {

std::map<int, Maker> builtPages()
{
    std::map<int, Maker> pages;
    // The explicit return type makes the lambda yield the base Node pointer rather than PageHome's
    // own.
    pages[MainLayer::kPageHome] = [](engine::Dictionary*) -> engine::Node* { return PageHome::create(); };
    pages[MainLayer::kPageOption] = [](engine::Dictionary*) -> engine::Node* { return PageOption::create(); };
    pages[MainLayer::kPageHelp] = [](engine::Dictionary*) -> engine::Node* { return PageHelp::create(); };
    return pages;
}

} // namespace PageRegistry
