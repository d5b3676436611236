/*
 * Keeps the entries in a vector for their order and a hash map from key to vector position for
 * lookup. Reads go through find, and the typed setters wrap their value in an object and pass it
 * to set. Any change to the entries must leave index_ with the exact position of each key.
 */
#include "engine/Dictionary.h"

#include "engine/Array.h"
#include "engine/Value.h"

namespace engine {

Dictionary* Dictionary::copy() const
{
    Dictionary* result = create();
    result->entries_ = entries_;
    // The copied positions stay right because the entries were copied in the same order.
    result->index_ = index_;
    return result;
}

const Dictionary::Entry* Dictionary::find(std::string_view key) const
{
    auto it = index_.find(std::string(key));
    // Points into entries_, so it is valid only until the dictionary next changes.
    return it == index_.end() ? nullptr : &entries_[it->second];
}

Ref* Dictionary::get(std::string_view key) const
{
    const Entry* entry = find(key);
    return entry ? entry->second.get() : nullptr;
}

void Dictionary::set(std::string_view key, Ref* value)
{
    if (!value) {
        remove(key);
        return;
    }
    auto it = index_.find(std::string(key));
    if (it != index_.end()) {
        // The key keeps its position, so the index needs no update.
        entries_[it->second].second = value;
        return;
    }
    // The size before the append is the new entry's position, so this must come before
    // emplace_back.
    index_.emplace(std::string(key), entries_.size());
    entries_.emplace_back(std::string(key), RefPtr<Ref>(value));
}

void Dictionary::remove(std::string_view key)
{
    auto it = index_.find(std::string(key));
    if (it == index_.end()) return;
    entries_.erase(entries_.begin() + static_cast<long>(it->second));
    // Entries behind the removed one have moved: taking b out of a, b, c leaves c at 1, not 2.
    // Each removal therefore costs a pass over the whole dictionary.
    reindex();
}

void Dictionary::clear()
{
    entries_.clear();
    index_.clear();
}

void Dictionary::reindex()
{
    index_.clear();
    for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
}

void Dictionary::setString(std::string_view key, std::string value) { set(key, String::create(std::move(value))); }
void Dictionary::setInt(std::string_view key, int value) { set(key, Integer::create(value)); }
void Dictionary::setDouble(std::string_view key, double value) { set(key, Double::create(value)); }
void Dictionary::setBool(std::string_view key, bool value) { set(key, Boolean::create(value)); }

std::string Dictionary::getString(std::string_view key, std::string fallback) const
{
    // Nothing is converted to text: a value that is not a String gives the fallback.
    auto* s = get<String>(key);
    return s ? s->value() : fallback;
}

double Dictionary::getNumber(std::string_view key, double fallback) const
{
    // Has no initial value and is read only when readNumber reports success.
    double value;
    return readNumber(get(key), value) ? value : fallback;
}

int Dictionary::getInt(std::string_view key, int fallback) const
{
    double value;
    return readNumber(get(key), value) ? toInt32(value) : fallback;
}

bool Dictionary::getBool(std::string_view key, bool fallback) const
{
    auto* b = get<Boolean>(key);
    return b ? b->value() : fallback;
}

Array* Dictionary::getArray(std::string_view key) const { return get<Array>(key); }
Dictionary* Dictionary::getDictionary(std::string_view key) const { return get<Dictionary>(key); }

std::vector<std::string> Dictionary::keys() const
{
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const auto& entry : entries_) result.push_back(entry.first);
    return result;
}

} // namespace engine
