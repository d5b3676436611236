#include "script/ImageLayer.h"

#include "engine/Sprite.h"
#include "script/StoryFiles.h"

ImageLayer* ImageLayer::create()
{
    return engine::makeAutoreleased<ImageLayer>();
}

void ImageLayer::updateTexture()
{
    if (picture_) {
        picture_->removeFromParent();
        picture_ = nullptr;
    }
    if (fileName_.empty()) return;
    engine::Sprite* sprite = storyPicture(fileName_);
    if (!sprite) return;
    addChild(sprite);
    picture_ = sprite;
}

void ImageLayer::updateTextureWithClean(bool clean)
{
    updateTexture();
}
