#pragma once

#include <string>
#include <utility>
#include <vector>

namespace content {

// Fragment programs by file name ("shader/....fsh"), written against the engine's sprite program.
std::vector<std::pair<std::string, std::string>> shaderSources();

std::string termsHtml();
std::string newsHtml();

} // namespace content
