#pragma once

#include "engine/Ref.h"
#include "net/ApiReply.h"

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

// The reply to `page`'s request, read once `page` stops waiting for it; a failure is shown with
// the way back to the title, and false returned. `failureKey`: as for ApiReply::read.
bool takeReply(engine::Ref* page, engine::Ref* notification, ApiReply& reply, const char* failureKey = "error");

// "エラー" with the text and "OK"; the button returns to the title.
void showErrorRestart(const std::string& text);
// Downloaded files are missing: the stored content version is reset (and saved) so that the
// title's download checks every file again, then the player is told and sent to the title.
void restartForDownload();

} // namespace gacha
