/*
 * Handles the driver's page command by checking the page number and the main layer, gathering the
 * remaining words into a dictionary and passing both to menuChange. The page changes only after
 * every word has been accepted, so a faulty parameter leaves the current page in place.
 */
#include "app/PageCommand.h"

#include "engine/Dictionary.h"
#include "engine/driver/Script.h"
#include "main/MainLayer.h"
#include "main/PageRegistry.h"

#include <algorithm>
#include <charconv>

using namespace engine;

namespace PageCommand {
namespace {

// At most nine digits are taken, so the largest value, 999999999, fits a 32-bit int and from_chars
// cannot overflow. Signs are refused, so "-1" remains a text when used as a parameter value.
bool isNumber(const std::string& text, int& out)
{
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return true;
}

} // namespace

void install()
{
    driver::registerGameCommand("page", [](const std::vector<std::string>& words, std::string& failure) {
        int number = 0;
        if (words.empty() || !isNumber(words[0], number)) {
            failure = "page expects N [KEY=VALUE ...]";
            return false;
        }
        if (!PageRegistry::isRegistered(number)) {
            failure = "no page " + words[0];
            return false;
        }
        MainLayer* layer = MainLayer::sharedObject();
        if (!layer) {
            failure = "no main scene";
            return false;
        }
        RefPtr<Dictionary> params(Dictionary::create());
        for (size_t i = 1; i < words.size(); ++i) {
            // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c", "a=" gives an
            // empty text, and "=5" is refused.
            const size_t eq = words[i].find('=');
            if (eq == std::string::npos || eq == 0) {
                failure = "page parameter without KEY=: " + words[i];
                return false;
            }
            const std::string key = words[i].substr(0, eq), value = words[i].substr(eq + 1);
            int integer = 0;
            if (isNumber(value, integer))
                params->setInt(key, integer);
            else
                params->setString(key, value);
        }
        layer->menuChange(number, params.get());
        return true;
    });
}

} // namespace PageCommand
