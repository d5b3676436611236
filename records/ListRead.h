#pragma once

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Ref.h"
#include "script/util/TKSutil.h"

#include <string>
#include <vector>

// Lists of server replies that end at their first null element.
namespace records {

// The texts up to the first null. A number stands at its place as its decimal text and any
// other kind as an empty text, so the positions of the rest hold.
std::vector<std::string> textsUntilNull(const engine::Array* list);

// Record::load of each object up to the first null; elements that are not objects are skipped.
template <class Record>
std::vector<engine::RefPtr<Record>> recordsUntilNull(const engine::Array* list)
{
    std::vector<engine::RefPtr<Record>> records;
    if (!list) return records;
    for (const auto& item : *list) {
        engine::Ref* element = item.get();
        if (!element || JsonNull::is(element)) break;
        if (auto* object = dynamic_cast<const engine::Dictionary*>(element)) records.emplace_back(Record::load(object));
    }
    return records;
}

} // namespace records
