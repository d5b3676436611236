/*
 * Moves the launcher through the stages that picture transitions share. start() either skips or
 * sets Busy; runSprite() then adds a sprite whose callback leads to complete(), which sets Ready,
 * removes the sprite by tag and plays the next step. The tag given to the sprite must be the one
 * complete() receives, or the sprite stays on the stage.
 */
#include "script/commands/TransitionSupport.h"

#include "engine/RenderTexture.h"
#include "engine/TextureCache.h"
#include "engine/render/Image.h"
#include "script/ScriptLauncher.h"
#include "script/TKSShaderSprite.h"

namespace transition {

engine::Texture* snapshot(ScriptLauncher* launcher, const std::string& key)
{
    engine::RenderTexture* mask = launcher->getMaskLayer();
    if (!mask) return nullptr;
    engine::RefPtr<engine::Image> image(mask->newImage());
    if (!image) return nullptr;
    return engine::TextureCache::shared().addImage(image.get(), key);
}

void runSprite(ScriptLauncher* launcher, TKSShaderSprite* sprite, const std::string& program, int tag)
{
    engine::RefPtr<ScriptLauncher> keep(launcher);
    if (!sprite) {
        if (launcher->getMaskLayer()) launcher->getMaskLayer()->clear({0, 0, 0, 0});
        complete(launcher, tag);
        return;
    }
    // Shifts the sprite by half a screen: a 960 by 640 screen gives (-480, -320).
    sprite->setPosition({-launcher->getScreenWidth() / 2.0f, -launcher->getScreenHeight() / 2.0f});
    sprite->setTag(tag);
    // The sprite lives in the launcher's tree, so the launcher outlives its callback.
    sprite->setCallFunc([launcher, tag] { complete(launcher, tag); });
    launcher->getAllImageLayer()->addChild(sprite, kSpriteZ, tag);
    if (launcher->getMaskLayer()) launcher->getMaskLayer()->clear({0, 0, 0, 0});
    // Loaded after addChild(), so that on failure complete() finds the sprite by its tag and
    // removes it.
    if (!sprite->loadShaderProgram(program)) complete(launcher, tag);
}

void complete(ScriptLauncher* launcher, int tag)
{
    // This can run inside the sprite's own callback, which removing the sprite may destroy.
    // launcher and tag are passed by value and stay usable.
    engine::RefPtr<ScriptLauncher> keep(launcher);
    launcher->setState(ScriptLauncher::Ready);
    if (engine::Node* area = launcher->getAllImageLayer()) area->removeChildByTag(tag);
    launcher->playNext();
}

void skip(ScriptLauncher* launcher)
{
    launcher->screenFlip();
    launcher->setState(ScriptLauncher::Ready);
    launcher->playNext();
}

bool start(ScriptLauncher* launcher, bool systemAreaVisible)
{
    if (launcher->getSkipMode() || !launcher->getMaskLayer()) {
        skip(launcher);
        return false;
    }
    launcher->setState(ScriptLauncher::Busy);
    launcher->getSystemArea()->setVisible(systemAreaVisible);
    return true;
}

} // namespace transition
