/*
 * Passes control to the host by posting a notification with a parameter dictionary. The launcher
 * waits in the External state until the host resumes it, or goes on at once if no one observes the
 * name.
 */
#include "script/commands/TKSexternal.h"

#include "engine/NotificationCenter.h"
#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"
#include "script/util/TKSutil.h"

void TKSexternal::setParam(const rapidjson::Value& params)
{
    std::string name = script_params::text(params, "name");
    bool given = params.IsObject() && params.HasMember("name") && params["name"].IsString();
    // A missing name leaves name_ empty, which play counts as unobserved.
    name_ = given ? "TKS_" + name : std::string();
    const rapidjson::Value* parameter = script_params::object(params, "parameter");
    parameter_ = parameter ? TKSutil::json2dict(*parameter) : engine::Dictionary::create();
}

void TKSexternal::play(ScriptLauncher* launcher)
{
    // Set before posting, so an observer that resumes the script right away does not have its
    // state overwritten.
    launcher->setState(ScriptLauncher::External);
    auto& center = engine::NotificationCenter::shared();
    bool observed = !name_.empty() && center.observerCount(name_) > 0;
    engine::RefPtr<ScriptLauncher> keep(launcher);
    center.post(name_, parameter_.get());
    // Nobody to hand over to: the script would stop here for good.
    if (!observed && launcher->getState() == ScriptLauncher::External) {
        launcher->setState(ScriptLauncher::Ready);
        launcher->playNext();
    }
}
