/*
 * Requests another scene by id and then continues with the next command.
 */
#include "script/commands/TKScall.h"

#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"
#include "script/util/TKSutil.h"

void TKScall::setParam(const rapidjson::Value& params)
{
    id_ = script_params::text(params, "id");
    clearAfter_ = script_params::flag(params, "clearAfter", true);
}

void TKScall::play(ScriptLauncher* launcher)
{
    launcher->setState(ScriptLauncher::Jumping);
    // The id is resolved at play time, not in setParam, so it reflects the flags as they stand
    // now.
    launcher->requestScript(TKSutil::replaceScriptString(id_, launcher->getFlagData(), launcher->getGlobalFlag()));
    launcher->setState(ScriptLauncher::Ready);
    launcher->playNext();
}
