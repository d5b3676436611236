#pragma once

#include "content/core/Canvas.h"
#include "content/core/TextPainter.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace content {

// cutins.json: character imageName → the skill name its cut-in picture shows. Every name must be
// a character's, so a typo cannot leave a member silently without its picture.
std::map<std::string, std::string> parseCutIns(const std::string& json, const std::set<std::string>& characterImages);

// Pictures of active skills and bouts by style word: "cutin" (a skill's cut-in banner, caption =
// the skill name), "reward" (a bout reward, caption = what it gives) and "boutside" (a half of the
// bout's backdrop, silver left, gold right). False for other styles.
bool paintSkillPicture(Canvas& c, TextPainter& text, std::string_view kind, const std::string& name,
                       const std::string& caption);

// The picture of a buff or reward effect, a symbol that says what it does (a cross heals, an
// arrow raises attack, a shield guards, drops poison); none for other effects.
std::optional<Canvas> paintEffectSymbol(const std::string& effectName, int size);

} // namespace content
