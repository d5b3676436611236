#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Texts from the servers laid out in dialogs and labels: a long one costs layout time and
// memory in proportion, so only its first kMaxServerTextChars characters are shown.
constexpr size_t kMaxServerTextChars = 4096;

// The first `maxChars` UTF-8 characters of `text` (never cutting one in half); the text
// unchanged when it is shorter.
std::string limitServerText(std::string_view text, size_t maxChars = kMaxServerTextChars);
