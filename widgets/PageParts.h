#pragma once

#include "engine/Geometry.h"
#include "engine/Label.h"

#include <string>
#include <string_view>

namespace engine {
class Node;
class Sprite;
}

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
// The row starts transparent and fades in over 0.2 seconds after `delay`.
void fadeIn(engine::Node* row, float delay);

} // namespace PageParts
