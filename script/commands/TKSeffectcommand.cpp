#include "script/commands/TKSeffectcommand.h"

#include "engine/Dictionary.h"
#include "engine/Node.h"
#include "engine/actions/Action.h"
#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"

void TKSeffectcommand::setParam(const rapidjson::Value& params)
{
    id_ = script_params::text(params, "id");
}

void TKSeffectcommand::finishEffect(ScriptLauncher* launcher, const std::string& id)
{
    engine::RefPtr<engine::Action> action(launcher->runningEffects->get<engine::Action>(id));
    launcher->runningEffects->remove(id);
    if (!action) return;
    // A repeat brings its inner sequence to the end; a sequence runs its completion, which
    // does not advance the script of an effect that did not wait.
    if (engine::Node* node = action->target()) node->finishAction(action.get());
}

void TKSeffectcommand::play(ScriptLauncher* launcher)
{
    engine::RefPtr<ScriptLauncher> keep(launcher);
    if (!id_.empty()) {
        finishEffect(launcher, id_);
    } else {
        for (const std::string& id : launcher->runningEffects->keys()) finishEffect(launcher, id);
        launcher->runningEffects->clear();
    }
    launcher->setState(ScriptLauncher::Ready);
    launcher->playNext();
}
