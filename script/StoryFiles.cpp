/*
 * Checks a picture's path before creating its sprite; a refused name gives null.
 */
#include "script/StoryFiles.h"

#include "engine/FileUtils.h"
#include "engine/Sprite.h"

engine::Sprite* storyPicture(const std::string& name)
{
    if (!engine::FileUtils::isConfinedRelativePath(name)) return nullptr;
    return engine::Sprite::create(name);
}
