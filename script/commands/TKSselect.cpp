/*
 * Makes itself the launcher's current choice and puts its block in front of the pending script.
 */
#include "script/commands/TKSselect.h"

#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"

void TKSselect::setParam(const rapidjson::Value& params)
{
    id_ = script_params::text(params, "id");
    leading_ = script_params::integer(params, "leading", 8);
}

void TKSselect::play(ScriptLauncher* launcher)
{
    launcher->getSystemArea()->setVisible(true);
    launcher->setSelectScript(this);
    // Emptied before the block runs, so choices of an earlier block do not remain.
    launcher->getSelectionLabels()->clear();
    launcher->prependPendingScript(block_);
    launcher->setState(ScriptLauncher::Ready);
    launcher->playNext();
}
