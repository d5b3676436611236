/*
 * Chooses between two script parts by testing variables. setParam copies the tests into
 * dictionaries, evaluate combines their results by type_, and play puts the chosen part in front
 * of the pending script. setParam must run before evaluate, which reads queries_ unchecked.
 */
#include "script/commands/TKSif.h"

#include "engine/Dictionary.h"
#include "engine/Value.h"
#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"
#include "script/ScriptValues.h"
#include "script/util/TKSutil.h"

#include <string>

namespace {

// A variable holding this counts as not set for every numeric test.
constexpr long long kNotGiven = 32767;

// An unknown operator makes the test fail.
bool compare(const std::string& op, long long v, long long n)
{
    if (op == "=" || op == "==") return v == n;
    if (op == "!=") return v != n;
    if (op == ">") return v > n;
    if (op == ">=") return v >= n;
    if (op == "<") return v < n;
    if (op == "<=") return v <= n;
    return false;
}

// The variable's own type decides the kind of test: text is compared as text, anything else must
// be readable as an integer. A test that cannot be made is false, whatever its operator.
bool query(const engine::Dictionary* q, ScriptLauncher* launcher)
{
    std::string name = q->getString("name");
    std::string op = q->getString("exp");
    engine::Ref* variable = TKSutil::scriptVariable(name, launcher->getFlagData(), launcher->getGlobalFlag());
    // An unset variable fails even "!=".
    if (!variable) return false;
    engine::Ref* expected = q->get("value");
    auto* variableText = dynamic_cast<engine::String*>(variable);
    long long v = 0;
    bool numeric = !variableText && script_values::asInteger(variable, v);
    if (auto* text = dynamic_cast<engine::String*>(expected)) {
        std::string value = TKSutil::replaceScriptString(text->value(), launcher->getFlagData(), launcher->getGlobalFlag());
        if (variableText) {
            // Text has no order here, so ">" and the like are false.
            if (op == "=" || op == "==") return variableText->value() == value;
            if (op == "!=") return variableText->value() != value;
            return false;
        }
        if (!numeric || v == kNotGiven) return false;
        // A text operand is read as a number after its variables are replaced: a variable of 7
        // with ">" and "5" compares 7 > 5 and holds.
        return compare(op, v, script_values::readInteger(value));
    }
    auto* n = dynamic_cast<engine::Integer*>(expected);
    // A text variable against an integer ends here too, since numeric is false for it.
    if (!n || !numeric || v == kNotGiven) return false;
    return compare(op, v, n->value());
}

} // namespace

void TKSif::setParam(const rapidjson::Value& params)
{
    type_ = script_params::text(params, "type", "and");
    queries_ = engine::Array::create();
    const rapidjson::Value* list = script_params::array(params, "query");
    if (!list) return;
    for (const rapidjson::Value& element : list->GetArray()) {
        if (!element.IsObject()) continue;
        engine::Dictionary* q = engine::Dictionary::create();
        for (auto& member : element.GetObject()) {
            // The explicit length keeps any NUL characters inside the string.
            std::string key(member.name.GetString(), member.name.GetStringLength());
            if (member.value.IsString())
                q->setString(key, std::string(member.value.GetString(), member.value.GetStringLength()));
            else if (member.value.IsInt())
                q->setInt(key, member.value.GetInt());
            // Fractions and numbers beyond 32 bits are not integers: the value counts as absent.
        }
        queries_->add(q);
    }
}

bool TKSif::evaluate(ScriptLauncher* launcher) const
{
    // Every type other than "and" works as "or".
    bool all = type_ == "and";
    // The start value is also the answer for an empty list: true for "and", false for "or".
    bool result = all;
    for (const auto& element : *queries_) {
        bool ok = query(static_cast<const engine::Dictionary*>(element.get()), launcher);
        if (all && !ok) return false;
        // "or" notes the hit and still runs the remaining tests; only "and" stops early.
        if (!all && ok) result = true;
    }
    return result;
}

void TKSif::play(ScriptLauncher* launcher)
{
    bool result = evaluate(launcher);
    // Prepending makes the chosen part run before the rest of the script. An empty part adds
    // nothing.
    if (result && !trueScript_.empty()) launcher->prependPendingScript(trueScript_);
    if (!result && !elseScript_.empty()) launcher->prependPendingScript(elseScript_);
    launcher->setState(ScriptLauncher::Ready);
    if (!launcher->getSkipMode()) launcher->playNext();
}
