/*
 * Adds itself to the launcher's list of choices and lets the script go on.
 */
#include "script/commands/TKSselectlabel.h"

#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"
#include "script/util/TKSutil.h"

void TKSselectlabel::setParam(const rapidjson::Value& params)
{
    label_ = script_params::text(params, "label");
    call_ = script_params::text(params, "call");
    id_ = script_params::text(params, "id");
}

void TKSselectlabel::play(ScriptLauncher* launcher)
{
    // Replaced now, so a later jump uses the values from when the choice was listed. The label
    // stays as written.
    call_ = TKSutil::replaceScriptString(call_, launcher->getFlagData(), launcher->getGlobalFlag());
    if (!id_.empty()) id_ = TKSutil::replaceScriptString(id_, launcher->getFlagData(), launcher->getGlobalFlag());
    launcher->getSelectionLabels()->add(this);
    launcher->setState(ScriptLauncher::Ready);
    launcher->playNext();
}
