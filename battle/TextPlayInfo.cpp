/*
 * Types a text out by elapsed time, each advance() working out how many characters are due and
 * cutting the text there.
 */
#include "battle/TextPlayInfo.h"

#include "script/util/TKSutil.h"

#include <cmath>

TextPlayInfo* TextPlayInfo::create(const std::string& text)
{
    auto* info = engine::makeAutoreleased<TextPlayInfo>();
    info->text_ = text;
    info->length_ = TKSutil::UTF8length(text);
    return info;
}

bool TextPlayInfo::advance(float dt)
{
    if (done_) return false;
    elapsed_ += dt;
    // Taken from the total time, so a long step skips ahead: 0.1 s gives 3 characters at once.
    const int k = static_cast<int>(std::floor(elapsed_ / kCharacterSeconds));
    // An empty text finishes here on the first call.
    if (k >= length_) {
        done_ = true;
        count_ = length_;
        shown_ = text_;
        return true;
    }
    if (k == count_) return false;
    count_ = k;
    // A count of 0 would give the whole text.
    shown_ = k > 0 ? TKSutil::UTF8substr(text_, k) : std::string();
    return true;
}
