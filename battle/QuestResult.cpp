#include "battle/QuestResult.h"

#include "engine/Value.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

using namespace engine;

QuestResult* QuestResult::create(Array* messages, Ref* target, std::function<void()> action)
{
    auto* window = new QuestResult();
    window->autorelease();
    window->messages_ = messages ? messages : Array::create();
    window->target_ = target;
    window->action_ = std::move(action);
    return window;
}

std::string QuestResult::text() const
{
    std::string text;
    for (const auto& item : *messages_) {
        if (auto* message = dynamic_cast<const String*>(item.get())) text += message->value();
        text += "\n";
    }
    return text;
}

void QuestResult::onEnter()
{
    Node::onEnter();
    if (started_) return;
    started_ = true;
    if (messages_->count() == 0) {
        // Not from inside onEnter: the action may replace the scene this node is entering.
        scheduleOnce("done", [this](float) { done(); }, 0);
        return;
    }
    GDTAlert::show("クエストクリア！", text(), "", "ＯＫ", this, [this](Ref*) {
        // The dialog counts as open until its action returns, so a dialog the action opens
        // would be dropped: the action runs on the next frame instead.
        scheduleOnce("done", [this](float) { done(); }, 0);
    });
}

void QuestResult::done()
{
    RefPtr<QuestResult> keep(this);
    std::function<void()> action = std::move(action_);
    removeFromParent(true);
    target_ = nullptr;
    if (action) action();
}

void QuestResult::installPresenter(GlobalConfig& config)
{
    config.presenters.showQuestResult = [](Array* questComplete, Node* node, std::function<void()> onClose) {
        if (node) {
            node->addChild(create(questComplete, node, std::move(onClose)));
            return;
        }
        // Without a node to carry the window nothing would ever close it: go on at once.
        if (onClose) onClose();
    };
}
