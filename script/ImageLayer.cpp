#include "script/ImageLayer.h"

#include "engine/Sprite.h"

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
    engine::Sprite* sprite = engine::Sprite::create(fileName_);
    if (!sprite) return;
    addChild(sprite);
    picture_ = sprite;
}

void ImageLayer::updateTextureWithClean(bool clean)
{
    updateTexture();
}
