#pragma once

#include "main/PageRegistry.h"

#include <map>

namespace PageRegistry {

// The pages this program has, by number. One place lists them so that the static library
// keeps every page's code (a page registering itself from its own file would be dropped by
// the linker when nothing else refers to it).
std::map<int, Maker> builtPages();

} // namespace PageRegistry
