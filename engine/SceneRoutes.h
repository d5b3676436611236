#pragma once

#include <functional>
#include <string>

namespace engine {

class Dictionary;
class Scene;

// Scenes that one screen opens for another (the story scene, the battle, the album replay, the
// main scene, the title) are made through this table by name, so screen folders never include
// each other. The application fills it at launch; a name nobody registered makes no scene.
namespace SceneRoutes {

// Gets the parameters (may be none) and returns the new, autoreleased scene, or none when the
// parameters do not name a scene it can make.
using Maker = std::function<Scene*(Dictionary* params)>;

// Route names and the parameters each one reads.
inline constexpr const char* kTitle = "title";
// "main": {"page": integer} — the main scene opened at that page.
inline constexpr const char* kMain = "main";
// "battle": {"partyIdx": integer, "areaId": string} — the battle of a quest area.
inline constexpr const char* kBattle = "battle";
// "storyScene": {"key": string} — the story of GlobalConfig storyBlock from the script set "key".
inline constexpr const char* kStoryScene = "storyScene";
// "storyAlbum": {"key": string, "scene": string, "page": integer} — one scene of a script set
// replayed from the album, which reopens at album page "page" afterwards.
inline constexpr const char* kStoryAlbum = "storyAlbum";

// Replaces any maker registered under the name before; an empty maker removes it.
void registerRoute(const std::string& name, Maker maker);
void unregisterRoute(const std::string& name);
bool hasRoute(const std::string& name);
// None when the name has no maker or the maker made none.
Scene* makeScene(const std::string& name, Dictionary* params = nullptr);

} // namespace SceneRoutes
} // namespace engine
