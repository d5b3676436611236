#pragma once

#include <functional>
#include <string>

namespace engine {

class Dictionary;
class Scene;

// Scenes that screens on the same floor open for each other (the battle opens the main
// scene, the story opens the battle) without including each other: the application fills
// the table at launch, a screen asks for a scene by name.
namespace SceneRoutes {

// Names in use.
inline constexpr const char* kTitle = "title";
inline constexpr const char* kMain = "main";     // "page": Integer page number
inline constexpr const char* kBattle = "battle"; // "partyIdx": Integer, "areaId": String
inline constexpr const char* kStory = "story";

using Maker = std::function<Scene*(Dictionary* params)>;

// Replaces an earlier maker of the name; an empty maker removes it.
void set(const std::string& name, Maker maker);
bool has(const std::string& name);
// None when nothing is registered or the maker made nothing.
Scene* make(const std::string& name, Dictionary* params = nullptr);

} // namespace SceneRoutes
} // namespace engine
