/*
 * Stacks two pictures in one node and shows one at a time; setSelected changes the flag and both
 * visibilities together, so they cannot disagree.
 */
#include "windows/TwoStateButton.h"

#include "engine/Sprite.h"
#include "records/RecordImages.h"

#include <algorithm>

using namespace engine;

TwoStateButton* TwoStateButton::create(const std::string& first, const std::string& second)
{
    auto* button = makeAutoreleased<TwoStateButton>();
    button->first_ = records::frameSprite(first);
    button->second_ = records::frameSprite(second);
    const Size a = button->first_->contentSize(), b = button->second_->contentSize();
    // Takes the larger width and height, so the touch area is the same in both states: 100x40 and
    // 90x50 give 100x50.
    const Size size{std::max(a.width, b.width), std::max(a.height, b.height)};
    button->setContentSize(size);
    button->setAnchorPoint({0.5f, 0.5f});
    for (Sprite* picture : {button->first_, button->second_}) {
        picture->setPosition({size.width / 2, size.height / 2});
        button->addChild(picture);
    }
    button->setCascadeOpacityEnabled(true);
    button->setSelected(false);
    return button;
}

void TwoStateButton::setSelected(bool selected)
{
    selected_ = selected;
    first_->setVisible(!selected);
    second_->setVisible(selected);
}
