#pragma once

#include "engine/Array.h"
#include "engine/Node.h"
#include "engine/Ref.h"

#include <functional>
#include <string>

class GlobalConfig;

// The quest-clear message: one dialog listing the quests the last command completed. Its
// action runs when the player has closed the dialog, or at once when there is nothing to say.
class QuestResult : public engine::Node {
public:
    static QuestResult* create(engine::Array* messages, engine::Ref* target, std::function<void()> action);
    // Makes the player state show quest results with this window.
    static void installPresenter(GlobalConfig& config);

    // The dialog text: every message followed by a line break.
    std::string text() const;

    void onEnter() override;
    std::string kindName() const override { return "QuestResult"; }

private:
    QuestResult() = default;
    void done();

    engine::RefPtr<engine::Array> messages_;
    engine::RefPtr<engine::Ref> target_;
    std::function<void()> action_;
    bool started_ = false;
};
