/*
 * Keeps a process-wide list of named work in progress. busy() adds an entry and hands back a Busy
 * that owns its id; releasing, destroying or overwriting that handle removes the entry. Every
 * access to the list takes the registry's lock.
 */
#include "engine/IdlingResources.h"

#include <map>
#include <mutex>
#include <utility>

namespace engine {
namespace {

// Workers may hold and release entries too, hence the lock.
struct Registry {
    std::mutex mutex;
    // Starts at 1 because id 0 marks a handle that holds nothing.
    uint64_t nextId = 1;
    std::map<uint64_t, std::string> entries;  // ids grow, so the map keeps start order
};

Registry& registry()
{
    static Registry* instance = new Registry;  // never destroyed: holders may outlive statics
    return *instance;
}

} // namespace

// The source is left with id 0, so its destructor does not end the work that moved here.
IdlingResources::Busy::Busy(Busy&& other) noexcept : id_(std::exchange(other.id_, 0)) {}

IdlingResources::Busy& IdlingResources::Busy::operator=(Busy&& other) noexcept
{
    // Without this check, assigning a handle to itself would release its own entry.
    if (this != &other) {
        release();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void IdlingResources::Busy::release()
{
    // Makes a second release, or one on an empty handle, do nothing.
    if (!id_) return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.entries.erase(std::exchange(id_, 0));
}

IdlingResources::Busy IdlingResources::busy(std::string name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const uint64_t id = r.nextId++;
    r.entries.emplace(id, std::move(name));
    return Busy(id);
}

bool IdlingResources::idle()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.entries.empty();
}

// Returns copies, so the list may already be out of date when the caller reads it.
std::vector<std::string> IdlingResources::busyNames()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    names.reserve(r.entries.size());
    for (const auto& [id, name] : r.entries) names.push_back(name);
    return names;
}

} // namespace engine
