#pragma once

#include "engine/Array.h"
#include "engine/Value.h"

#include <string>

// Checked positional reads for records that arrive as arrays: an element that is missing or
// of another kind gives the caller's default instead of reading past the end.
namespace records {

inline std::string textAt(const engine::Array* array, size_t index, std::string fallback = {})
{
    auto* s = array ? array->at<engine::String>(index) : nullptr;
    return s ? s->value() : fallback;
}

// Numbers truncated to 32 bits, saturating.
inline int intAt(const engine::Array* array, size_t index, int fallback = 0)
{
    double value;
    return array && engine::readNumber(array->at(index), value) ? engine::toInt32(value) : fallback;
}

inline double numberAt(const engine::Array* array, size_t index, double fallback = 0)
{
    double value;
    return array && engine::readNumber(array->at(index), value) ? value : fallback;
}

// True only for a Boolean true; a missing element or another kind gives the fallback.
inline bool boolAt(const engine::Array* array, size_t index, bool fallback = false)
{
    auto* b = array ? array->at<engine::Boolean>(index) : nullptr;
    return b ? b->value() : fallback;
}

inline engine::Array* arrayAt(const engine::Array* array, size_t index)
{
    return array ? array->at<engine::Array>(index) : nullptr;
}

// The first array of `list` whose element 0 is the number `id`; none when none matches.
inline engine::Array* firstArrayWithId(const engine::Array* list, int id)
{
    if (!list) return nullptr;
    for (const auto& item : *list) {
        auto* entry = dynamic_cast<engine::Array*>(item.get());
        double first;
        if (entry && engine::readNumber(entry->at(0), first) && engine::toInt32(first) == id) return entry;
    }
    return nullptr;
}

} // namespace records
