#pragma once

#include "engine/Ref.h"

#include <rapidjson/document.h>

#include <string>

namespace engine {
class Node;
class Sprite;
}

// What the lottery's and the shop's screens share.
namespace gacha {

// The frame, or the blank frame when the name (often built from server values) has none, so
// a strange value shows nothing instead of a missing sprite.
engine::Sprite* frameOrBlank(const std::string& name);
// A downloaded picture of the main set; none when the file is missing or unreadable.
engine::Sprite* downloadedPicture(const std::string& file);

// A game API notification read the way every caller reads it: the reply parsed when "success"
// is true; otherwise the text to show: the transfer's message, or the reply's `failureKey`,
// else its "error", else the network error text.
struct Reply {
    bool ok = false;
    rapidjson::Document doc;
    std::string error;
};
void readReply(engine::Ref* notification, const char* failureKey, Reply& out);

// "エラー" with the text and "OK"; the button returns to the title.
void showErrorRestart(const std::string& text);
// Downloaded files are missing: the stored content version is reset (and saved) so that the
// title's download checks every file again, then the player is told and sent to the title.
void restartForDownload();

} // namespace gacha
