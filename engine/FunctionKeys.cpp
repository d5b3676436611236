/*
 * Recognises function key names and carries them through the notification centre as String
 * objects. The sender does not check the name; the reader does, and returns an empty string for
 * other objects or names.
 */
#include "engine/FunctionKeys.h"

#include "engine/NotificationCenter.h"
#include "engine/Value.h"

namespace engine {

bool isFunctionKey(std::string_view name)
{
    // One or two digits must follow the f: "f5" and "f12" pass, "f" and "f100" do not.
    return name.size() >= 2 && name.size() <= 3 && name[0] == 'f' && name.substr(1).find_first_not_of("0123456789") == std::string_view::npos &&
           name != "f0";
}

void postFunctionKey(const std::string& name)
{
    RefPtr<String> key(String::create(name));
    NotificationCenter::shared().post(kFunctionKeyNotification, key.get());
}

std::string readFunctionKey(const Ref* object)
{
    auto* key = dynamic_cast<const String*>(object);
    return key && isFunctionKey(key->value()) ? key->value() : std::string();
}

} // namespace engine
