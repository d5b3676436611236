#pragma once

#include <functional>
#include <map>

namespace engine {
class Dictionary;
class Node;
}

// The pages of this folder by page number, for the main layer's page registry: each maker
// gets the parameters the page opens with and returns the new, autoreleased page.
using SocialPageMaker = std::function<engine::Node*(engine::Dictionary* params)>;
std::map<int, SocialPageMaker> socialPages();
