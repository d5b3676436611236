/*
 * Writes a group of values into the story's flags or the global ones. setParam keeps the strings
 * and numbers of the parameter object, and play decides for each what it means: a number is stored
 * as it is, while a string can name another variable, be a calculation or be plain text.
 */
#include "script/commands/TKSparams.h"

#include "engine/Value.h"
#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"
#include "script/ScriptValues.h"
#include "script/util/TKSutil.h"

#include <string>

void TKSparams::setParam(const rapidjson::Value& params)
{
    values_ = engine::Dictionary::create();
    global_ = script_params::flag(params, "global");
    const rapidjson::Value* parameter = script_params::object(params, "parameter");
    if (!parameter) return;
    for (auto& member : parameter->GetObject()) {
        std::string key(member.name.GetString(), member.name.GetStringLength());
        // Members of other types, such as true or null, are left out; play relies on finding only
        // strings and numbers.
        if (member.value.IsString())
            values_->setString(key, std::string(member.value.GetString(), member.value.GetStringLength()));
        else if (member.value.IsNumber())
            values_->setDouble(key, member.value.GetDouble());
    }
}

void TKSparams::play(ScriptLauncher* launcher)
{
    engine::Dictionary* target = global_ ? launcher->getGlobalFlag() : launcher->getFlagData();
    for (const auto& entry : *values_) {
        const std::string& key = entry.first;
        engine::Ref* value = entry.second.get();
        if (auto* number = dynamic_cast<engine::Double*>(value)) {
            target->setDouble(key, number->value());
            continue;
        }
        const std::string& text = static_cast<engine::String*>(value)->value();
        size_t open = 0, close = 0;
        if (TKSutil::findScriptReference(text, 0, open, close)) {
            // The name starts two characters after the opening position: open 0 and close 7 give
            // the 5 characters from index 2. Text around the reference is ignored, and an unknown
            // variable leaves the target unchanged.
            std::string_view name = std::string_view(text).substr(open + 2, close - open - 2);
            // The variable's own object is shared, not copied.
            if (engine::Ref* shared = TKSutil::scriptVariable(name, launcher->getFlagData(), launcher->getGlobalFlag()))
                target->set(key, shared);
            continue;
        }
        // A lone sign is too short for a calculation and is stored as text.
        if (text.size() < 2 || (text[0] != '+' && text[0] != '-' && text[0] != '=')) {
            target->setString(key, text);
            continue;
        }
        long long current = 0;
        script_values::asInteger(target->get(key), current);
        long long n = script_values::readInteger(std::string_view(text).substr(1));
        // With 10 stored, "+3" gives 13, "-3" gives 7 and "=3" gives 3.
        long long result = text[0] == '+' ? current + n : text[0] == '-' ? current - n : n;
        target->setDouble(key, static_cast<double>(result));
    }
    launcher->setState(ScriptLauncher::Ready);
    if (!launcher->getSkipMode()) launcher->playNext();
}
