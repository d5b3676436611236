#pragma once

#include "engine/Ref.h"

#include <string>

namespace engine {
class Texture;
}
class ScriptLauncher;
class TKSShaderSprite;

// What the picture transitions share: the snapshot of the mask render texture, the shader
// sprite over the stage and the end that hands the flow back to the script.
namespace transition {

// Tags of the transition sprites in the image area.
inline constexpr int kAlphaMaskTag = 9999;
inline constexpr int kBlindTag = 9998;
inline constexpr int kMosaicTag = 9997;
inline constexpr int kColorTransformTag = 9996;
inline constexpr int kSpriteZ = 1001;

// A copy of the mask's picture, kept in the texture cache under `key` (replacing an older one).
engine::Texture* snapshot(ScriptLauncher* launcher, const std::string& key);
// Puts the sprite over the stage with its program, then clears the mask. A program that
// cannot be built ends the transition at once, with the new pictures showing.
void runSprite(ScriptLauncher* launcher, TKSShaderSprite* sprite, const std::string& program, int tag);
// The end of a sprite transition: Ready, the sprite gone, the next step.
void complete(ScriptLauncher* launcher, int tag);
// Skip mode's form of every transition: the new pictures at once.
void skip(ScriptLauncher* launcher);
// The start of a transition: in skip mode, or on a stage without its mask, it is skipped and
// false returned; otherwise the script waits for it, with the text windows shown or not.
bool start(ScriptLauncher* launcher, bool systemAreaVisible);

} // namespace transition
