#include "main/WindowPresenters.h"

#include "battle/QuestResult.h"
#include "main/TutorialWindow.h"
#include "state/GlobalConfig.h"

void installWindowPresenters(GlobalConfig& config)
{
    config.presenters.showTutorial = [](const std::string& key, std::function<void()> onClose) {
        TutorialWindow::show(key, std::move(onClose));
    };
    config.presenters.showTalk = [](const std::vector<std::string>& files) { TutorialWindow::showWithFiles("", files); };
    config.presenters.showQuestResult = [](engine::Array* questComplete, engine::Node* node, std::function<void()> onClose) {
        QuestResult* window = QuestResult::create(questComplete, node, std::move(onClose));
        if (node) node->addChild(window);
        // Without a node to carry the window nothing would ever close it: go on at once.
        else if (auto action = std::move(onClose)) action();
    };
}
