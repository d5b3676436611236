#pragma once

#include <string_view>

namespace content {

// A name is safe when it stays inside the folder it is written to: relative, no ".." or "."
// segments, no empty segments, no backslashes or control bytes.
bool isSafeRelativeName(std::string_view name);

// Set files are downloaded into one flat folder, so they may not contain "/" at all.
bool isSafeSetFileName(std::string_view name);

// Throws ContentError naming `what` when the name is not a safe relative name.
void requireSafeRelativeName(std::string_view name, std::string_view what);
void requireSafeSetFileName(std::string_view name, std::string_view what);

} // namespace content
