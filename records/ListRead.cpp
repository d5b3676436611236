/*
 * Turns a list from a server reply into texts, one for each element, with an empty result for a
 * null list.
 */
#include "records/ListRead.h"

#include "engine/Value.h"

#include <cmath>
#include <cstdio>

namespace records {

std::vector<std::string> textsOf(const engine::Array* list)
{
    std::vector<std::string> texts;
    if (!list) return texts;
    for (const auto& item : *list) {
        engine::Ref* element = item.get();
        double number;
        if (auto* text = dynamic_cast<engine::String*>(element)) {
            texts.push_back(text->value());
        } else if (engine::readNumber(element, number) && std::isfinite(number)) {
            char buffer[32];
            // %.15g writes 7.0 as "7" and 0.5 as "0.5", and its longest output fits the 32
            // characters.
            std::snprintf(buffer, sizeof buffer, "%.15g", number);
            texts.emplace_back(buffer);
        } else {
            texts.emplace_back();
        }
    }
    return texts;
}

} // namespace records
