/*
 * Reads text drawn as picture frames back out of a node tree. A recursive walk gathers the
 * character and world x of each matching frame, and sorting by x turns them into a string.
 */
#include "tests/support/FrameText.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

using namespace engine;

namespace testsupport {
namespace {

void collect(const Node& node, const std::string& prefix, std::vector<std::pair<float, char>>& digits)
{
    // Returning before the children skips the whole subtree of a hidden node, even children that
    // are visible themselves.
    if (!node.isVisible()) return;
    const std::string image = std::filesystem::path(node.displayedImageName()).filename().string();
    // The 5 is one character plus ".png": prefix "lv" matches "lv7.png", 2 + 5 = 7 long, and the
    // character sits at index 2.
    if (image.size() == prefix.size() + 5 && image.compare(0, prefix.size(), prefix) == 0 && image.ends_with(".png"))
        digits.emplace_back(node.convertToWorldSpace({0, 0}).x, image[prefix.size()]);
    for (const Node* child : node.children()) collect(*child, prefix, digits);
}

} // namespace

std::string readFrames(const Node& root, const std::string& prefix)
{
    std::vector<std::pair<float, char>> digits;
    collect(root, prefix, digits);
    // Pairs compare by x, then by character. Height plays no part, so two rows of digits under one
    // root would interleave.
    std::sort(digits.begin(), digits.end());
    std::string text;
    for (const auto& [x, c] : digits) text += c;
    return text;
}

} // namespace testsupport
