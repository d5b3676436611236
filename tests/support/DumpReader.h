#pragma once

#include "engine/Geometry.h"

#include <string>
#include <vector>

namespace testsupport {

// One node of the driver's scene dump, read back from its JSON.
struct DumpedNode {
    std::string kind;
    int depth = 0;
    int tag = -1;
    int z = 0;
    engine::Vec2 position;
    engine::Rect bounds;
    int opacity = 0;
    std::string image;
    std::string text;
};

// The nodes of a dump, in draw order; empty when the text is no dump.
std::vector<DumpedNode> readDump(const std::string& json);

// The first node of the kind with the tag (any tag when `tag` is kAnyTag), or none.
constexpr int kAnyTag = -999999;
const DumpedNode* findDumped(const std::vector<DumpedNode>& nodes, const std::string& kind, int tag = kAnyTag);
// The first node whose text is exactly `text`, or none.
const DumpedNode* findDumpedText(const std::vector<DumpedNode>& nodes, const std::string& text);

} // namespace testsupport
