#pragma once

#include "engine/Geometry.h"
#include "engine/Label.h"

#include <string>
#include <string_view>

namespace engine {
class Node;
class Sprite;
}
class ScrollNode;

// Pieces every list page draws its rows from.
namespace PageParts {

constexpr const char* kFont = "fonts/MTLmr3m.ttf";

// The frame of a loaded atlas; an empty sprite in its place when it is missing, so layout and
// tags hold.
engine::Sprite* frame(const std::string& name);
// A frame if loaded, else the application's file, else the downloaded file of that name; none
// when none exists.
engine::Sprite* picture(const std::string& name);
// A downloaded file only (banners, thumbnails); none when missing or unreadable.
engine::Sprite* downloaded(const std::string& name);
// A black label of the page font.
engine::Label* label(const std::string& text, float size, engine::Size area,
                     engine::TextHAlignment alignment = engine::TextHAlignment::Left);
// One file-name segment from the server: letters, digits, "_", "-" and "." (not first), so it
// can name no other folder.
bool isPlainName(std::string_view name);
// A page's size is the screen's; `file` (an application picture) lies at its centre, if any.
void fillScreen(engine::Node* page, const std::string& file);
// The same with an empty sprite in the picture's place when it is missing, so the children
// after it keep their order.
engine::Sprite* addBackdrop(engine::Node* page, const std::string& file);
// A frame placed on `parent`.
engine::Sprite* addFrame(engine::Node* parent, const std::string& name, engine::Vec2 at, int tag = engine::Node::kNoTag, int z = 0);
// Empties a list for `rows` rows of `rowHeight` plus `extra`, at least the screen high, and
// returns that height.
float resetList(ScrollNode* list, size_t rows, float rowHeight, float extra);
// A row of a list: a frame whose opacity reaches its contents, fading in after `delay`.
engine::Sprite* addRow(engine::Node* list, const std::string& frame, engine::Vec2 at, int tag, float delay);
// The row starts transparent and fades in over 0.2 seconds after `delay`.
void fadeIn(engine::Node* row, float delay);

} // namespace PageParts
