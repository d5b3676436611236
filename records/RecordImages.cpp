/*
 * Turns picture and frame names into sprites, trying one source after another and ending with an
 * empty sprite.
 */
#include "records/RecordImages.h"

#include "engine/Sprite.h"
#include "records/GDTUtil.h"

namespace records {

engine::Sprite* downloadedSprite(const std::string& name)
{
    const std::string path = GDTUtil::path(name);
    if (engine::Sprite* sprite = path.empty() ? nullptr : engine::Sprite::create(path)) return sprite;
    if (engine::Sprite* eraser = engine::Sprite::create("00_eraser.png")) return eraser;
    return frameSprite("00_eraser.png");
}

engine::Sprite* frameSprite(const std::string& frameName)
{
    if (engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(frameName)) return sprite;
    return engine::Sprite::create();
}

} // namespace records
