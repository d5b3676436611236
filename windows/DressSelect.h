#pragma once

#include "engine/Array.h"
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

// A picker over one kind of the player's records (skins, accessories): Record has load(),
// fits() and displayName. Choice 0 is the default look.
template <class Record>
class DressSelectOf : public DressSelect {
public:
    const Record* choice(int index) const { return choices_.at(static_cast<size_t>(index)).get(); }

protected:
    // The records of the player state's list that fit `key`, in the list's order.
    template <class Key>
    static std::vector<engine::RefPtr<Record>> fittingOf(const engine::Array* list, const Key& key)
    {
        std::vector<engine::RefPtr<Record>> found;
        for (size_t i = 0; list && i < list->count(); ++i) {
            Record* record = Record::load(list->at<engine::Array>(i));
            if (record->fits(key)) found.emplace_back(record);
        }
        return found;
    }
    // The default, then the fitting records; `worn` is the first one `wears` accepts, or −1.
    template <class Wears>
    void setChoices(Record* standard, const std::vector<engine::RefPtr<Record>>& fitting, Wears wears, int& worn)
    {
        choices_.clear();
        choices_.emplace_back(standard);
        for (const auto& record : fitting) choices_.push_back(record);
        worn = -1;
        for (size_t i = 0; i < choices_.size() && worn < 0; ++i)
            if (wears(*choices_[i])) worn = static_cast<int>(i);
    }
    int choiceTotal() const override { return static_cast<int>(choices_.size()); }
    std::string choiceName(int index) const override { return choice(index)->displayName; }

private:
    std::vector<engine::RefPtr<Record>> choices_;
};
