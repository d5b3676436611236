#pragma once

#include "engine/Ref.h"

#include <string>
#include <string_view>

namespace engine {

class Array;
class Dictionary;

// XML property lists: dict → Dictionary, array → Array, string and date → String (dates as
// written), data → String holding the decoded bytes, integer → Integer (Double when it does
// not fit 32 bits), real → Double, true/false → Boolean. The result is autoreleased; none,
// with `error` set, when the text is not a well-formed property list.
Ref* parsePlist(std::string_view xml, std::string* error = nullptr);

// The root dictionary of a file found through the search paths; none when the file is
// missing, malformed or its root is not a dictionary.
Dictionary* loadPlistDictionary(const std::string& name, std::string* error = nullptr);

} // namespace engine
