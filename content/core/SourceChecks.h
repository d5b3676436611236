#pragma once

#include "content/core/Generator.h"
#include "content/core/ScriptSet.h"

#include <set>
#include <string>
#include <vector>

namespace content {

// A quest map the client can show: areas with their keys, a block picture that exists, previous
// areas of the same map, and stories that the quest story set holds. Throws ContentError.
void checkQuestMap(const std::string& name, const std::string& text, const std::set<std::string>& frames,
                   const std::set<std::string>& scenes);

// The album's stories must play: each names a scene its story set holds. Returns the pictures it
// needs from the GDT set (banners and scene thumbnails).
std::vector<std::string> checkAlbum(const std::string& text, const std::vector<ScriptSet>& sets);

} // namespace content
