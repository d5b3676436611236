#pragma once

#include "engine/Ref.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class Array;

// Text keys in insertion order; replacing a value keeps its place. Holds one reference to
// each value. Typed reads never fail: a missing key or a value of another kind gives the
// caller's default.
class Dictionary : public Ref {
public:
    using Entry = std::pair<std::string, RefPtr<Ref>>;

    Dictionary() = default;
    static Dictionary* create() { return makeAutoreleased<Dictionary>(); }
    // A new dictionary holding every entry, with the same value objects.
    Dictionary* copy() const;

    size_t count() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    bool has(std::string_view key) const { return find(key) != nullptr; }
    // None when absent.
    Ref* get(std::string_view key) const;
    template <class T>
    T* get(std::string_view key) const { return dynamic_cast<T*>(get(key)); }

    // A null value removes the key.
    void set(std::string_view key, Ref* value);
    void remove(std::string_view key);
    void clear();

    // Convenience setters that make the value object.
    void setString(std::string_view key, std::string value);
    void setInt(std::string_view key, int value);
    void setDouble(std::string_view key, double value);
    void setBool(std::string_view key, bool value);

    std::string getString(std::string_view key, std::string fallback = {}) const;
    double getNumber(std::string_view key, double fallback = 0) const;
    // Numbers truncated to 32 bits with saturation.
    int getInt(std::string_view key, int fallback = 0) const;
    bool getBool(std::string_view key, bool fallback = false) const;
    Array* getArray(std::string_view key) const;
    Dictionary* getDictionary(std::string_view key) const;

    std::vector<std::string> keys() const;
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    const Entry* find(std::string_view key) const;
    void reindex();

    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t> index_;
};

} // namespace engine
