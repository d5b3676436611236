/*
 * Fills the config's presenter hooks with lambdas: a tutorial is shown by its key and reports its
 * closing, while a talk shows given files with no close callback.
 */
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
    QuestResult::installPresenter(config);
}
