#pragma once

#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Touch.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Dictionary;
class Sprite;
}
class Avator;
class ScrollNode;
class TwoStateButton;

// The build shared by the skin and the accessory picker: the character once per fitting choice
// (the default first) in a scrolling grid, the worn choice selected; the back button confirms.
// An unchanged choice closes at once, another one goes to the server first.
class DressSelect : public engine::Node, public engine::TargetedTouchDelegate {
public:
    using Answer = std::function<void()>;

    static constexpr int kPriority = -1000;
    static constexpr float kDragDistance = 5;
    static constexpr int kNameTag = 50;

    void endSelect();
    void errorRestart();

    int characterId() const { return characterId_; }
    int touchState() const { return touchState_; }
    int choiceCount() const { return static_cast<int>(buttons_.size()); }
    // −1 when nothing is selected.
    int selectedIndex() const;
    // −1 when the character wore none of the choices.
    int currentIndex() const { return currentIndex_; }
    TwoStateButton* button(int index) const { return buttons_.at(static_cast<size_t>(index)); }
    engine::Sprite* backButton() const { return back_; }
    ScrollNode* list() const { return list_; }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    void touchMoved(engine::Touch* touch) override;
    void touchEnded(engine::Touch* touch) override;

protected:
    DressSelect() = default;
    void build(int characterId, engine::Ref* target, Answer answer, const char* titleFrame);
    // The reply of the change request.
    void saved(engine::Ref* notification);

    // The choices for the character; index 0 the default. `worn` is the index it wears, or −1.
    virtual void loadChoices(Avator& character, int& worn) = 0;
    virtual int choiceTotal() const = 0;
    virtual std::string choiceName(int index) const = 0;
    // Puts the choice on a fresh copy of the character (before setupImage).
    virtual void dress(Avator& copy, int index) const = 0;
    // The request that makes the choice the worn one.
    virtual void fillRequest(engine::Dictionary& request, int index) const = 0;

private:
    void loadGrid();
    void confirm();

    int characterId_ = 0;
    engine::Ref* target_ = nullptr; // the page that holds the picker; not retained
    Answer answer_;
    ScrollNode* list_ = nullptr;
    engine::Sprite* back_ = nullptr;
    std::vector<TwoStateButton*> buttons_;
    int touchState_ = 2;
    engine::Vec2 touchStart_;
    int currentIndex_ = -1;
    bool loaded_ = false;
    bool registered_ = false;
    bool waiting_ = false;
    bool closed_ = false;
};
