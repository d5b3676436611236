/*
 * Edits an ordered list of references while tolerating bad input: null objects are skipped, and
 * removing something absent changes nothing.
 */
#include "engine/Array.h"

namespace engine {

Array* Array::copy() const
{
    Array* result = create();
    result->items_ = items_;
    return result;
}

void Array::add(Ref* object)
{
    if (object) items_.emplace_back(object);
}

void Array::insert(size_t index, Ref* object)
{
    if (!object) return;
    // An index past the end appends: with 3 elements, index 9 becomes 3.
    if (index > items_.size()) index = items_.size();
    items_.insert(items_.begin() + static_cast<long>(index), RefPtr<Ref>(object));
}

void Array::removeAt(size_t index)
{
    if (index < items_.size()) items_.erase(items_.begin() + static_cast<long>(index));
}

void Array::remove(Ref* object)
{
    long index = indexOf(object);
    if (index >= 0) removeAt(static_cast<size_t>(index));
}

long Array::indexOf(const Ref* object) const
{
    // Compares addresses, so an equal value in another object does not match.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == object) return static_cast<long>(i);
    return -1;
}

} // namespace engine
