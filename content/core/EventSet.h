#pragma once

#include "content/core/Manifest.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace content {

// The server's event catalog (sources/events.json), checked against the rest of the content: each
// event id is a plain set-file name with its quest map, and every talk picture exists. Returns the
// banner pictures to draw ("GDT_event_<id>.png", captioned with the event's name, styled by its type).
std::vector<PictureEntry> checkEvents(const std::string& text, const std::vector<std::pair<std::string, std::string>>& maps,
                                      const std::set<std::string>& pictures);

} // namespace content
