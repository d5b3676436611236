/*
 * Keeps recent messages in a queue and shows them as a scrolling column of labels. add, open and
 * close manage the entries and visibility, rebuild makes the labels and measures their total
 * height, and layout moves the column and hides labels that do not fit. Being open is the same as
 * being visible, so the order of visibility changes matters.
 */
#include "script/MessageBacklog.h"

#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "script/TextPlayer.h"

#include <algorithm>

namespace {
constexpr float kMargin = 40;
constexpr float kFontSize = 22;
constexpr float kGap = 12;
} // namespace

MessageBacklog* MessageBacklog::create(engine::Size stage)
{
    auto* backlog = engine::makeAutoreleased<MessageBacklog>();
    backlog->stage_ = stage;
    engine::LayerColor* shade = engine::LayerColor::create({0, 0, 0, 200}, stage.width, stage.height);
    // Shifted by half the stage, because the origin of this node is the stage centre.
    shade->setPosition({-stage.width / 2, -stage.height / 2});
    backlog->addChild(shade, 0);
    backlog->list_ = engine::Node::create();
    backlog->addChild(backlog->list_, 1);
    backlog->setVisible(false);
    return backlog;
}

void MessageBacklog::add(const std::string& speaker, const std::string& text)
{
    entries_.push_back({speaker, text});
    if (entries_.size() > kMaxEntries) entries_.pop_front();
    if (isOpen()) rebuild();
}

void MessageBacklog::open()
{
    offset_ = 0;
    // Opening an open list again must not save the already hidden state as the one to restore.
    if (covered_ && !isOpen()) {
        coveredWasVisible_ = covered_->isVisible();
        covered_->setVisible(false);
    }
    setVisible(true);
    rebuild();
}

void MessageBacklog::close()
{
    // Has to come before setVisible(false), after which isOpen would be false and the covered node
    // would stay hidden.
    if (covered_ && isOpen()) covered_->setVisible(coveredWasVisible_);
    setVisible(false);
    list_->removeAllChildren();
}

void MessageBacklog::scroll(float notches)
{
    if (!isOpen()) return;
    // Closes only when already at the newest entry. From offset 40, two notches down stop at 0,
    // and the next one closes.
    if (notches < 0 && offset_ <= 0) {
        close();
        return;
    }
    float viewHeight = stage_.height - 2 * kMargin;
    // On a stage 720 high the view is 640, so entries 1000 high scroll up to 360; a list shorter
    // than the view stays at 0.
    offset_ = std::clamp(offset_ + notches * kWheelStep, 0.0f, std::max(0.0f, height_ - viewHeight));
    layout();
}

// Labels from the newest up, each as tall as its lines need.
void MessageBacklog::rebuild()
{
    list_->removeAllChildren();
    float width = stage_.width - 2 * kMargin;
    height_ = 0;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        std::string text = it->speaker.empty() ? it->text : it->speaker + "\n" + it->text;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        engine::Label* label = engine::Label::create(text, TextPlayer::kFont, kFontSize, {width, 0});
        if (!label) continue;
        label->setAnchorPoint({0, 0});
        label->setPosition({-width / 2, height_});
        list_->addChild(label);
        height_ += label->contentSize().height + kGap;
    }
    layout();
}

void MessageBacklog::layout()
{
    float bottom = -stage_.height / 2 + kMargin, top = stage_.height / 2 - kMargin;
    // Older labels sit higher in the column, so lowering it by the offset brings them into view.
    list_->setPosition({0, bottom - offset_});
    for (engine::Node* label : list_->children()) {
        float y = list_->position().y + label->position().y;
        // The half unit on both sides keeps rounding from hiding a label that exactly touches an
        // edge.
        label->setVisible(y >= bottom - 0.5f && y + label->contentSize().height <= top + 0.5f);
    }
}
