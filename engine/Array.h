#pragma once

#include "engine/Ref.h"

#include <cstddef>
#include <vector>

namespace engine {

class Dictionary;
class String;

// Ordered list of engine objects; holds one reference to each element.
class Array : public Ref {
public:
    Array() = default;
    static Array* create() { return makeAutoreleased<Array>(); }
    // A new array holding the same elements.
    Array* copy() const;

    size_t count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    // None when the index is out of range.
    Ref* at(size_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }
    Ref* last() const { return items_.empty() ? nullptr : items_.back().get(); }
    template <class T>
    T* at(size_t index) const { return dynamic_cast<T*>(at(index)); }

    void add(Ref* object);
    void insert(size_t index, Ref* object);
    void removeAt(size_t index);
    // Removes the first occurrence of `object`.
    void remove(Ref* object);
    void clear() { items_.clear(); }
    bool contains(const Ref* object) const { return indexOf(object) >= 0; }
    // −1 when absent.
    long indexOf(const Ref* object) const;

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<RefPtr<Ref>> items_;
};

} // namespace engine
