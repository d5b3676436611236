#pragma once

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Ref.h"

#include <string>
#include <vector>

// Lists of server replies, read in order (the JSON conversion has already left nulls out).
namespace records {

// The texts in order. A number stands at its place as its decimal text and any
// other kind as an empty text, so the positions of the rest hold.
std::vector<std::string> textsOf(const engine::Array* list);

// Record::load of each object; elements that are not objects are skipped.
template <class Record>
std::vector<engine::RefPtr<Record>> recordsOf(const engine::Array* list)
{
    std::vector<engine::RefPtr<Record>> records;
    if (!list) return records;
    for (const auto& item : *list) {
        if (auto* object = dynamic_cast<const engine::Dictionary*>(item.get())) records.emplace_back(Record::load(object));
    }
    return records;
}

} // namespace records
