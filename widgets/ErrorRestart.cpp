#include "widgets/ErrorRestart.h"

#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/transitions/TransitionCrossFade.h"
#include "widgets/GDTAlert.h"

namespace ErrorRestart {
namespace {

SceneMaker& maker()
{
    static SceneMaker titleMaker;
    return titleMaker;
}

} // namespace

void setTitleSceneMaker(SceneMaker titleMaker)
{
    maker() = std::move(titleMaker);
}

bool hasTitleSceneMaker()
{
    return static_cast<bool>(maker());
}

void run()
{
    if (!maker()) return;
    engine::Scene* title = maker()();
    if (!title) return;
    engine::Director::shared().replaceScene(engine::TransitionCrossFade::create(1.0f, title));
}

void showError(const std::string& message)
{
    // The dialog calls back only with a target; nothing but this call depends on it.
    GDTAlert::show("エラー", message, "", "ＯＫ", engine::Node::create(), [](engine::Ref*) { run(); });
}

} // namespace ErrorRestart
