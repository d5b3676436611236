#pragma once

#include <stdexcept>
#include <string>

namespace content {

// Every refusal of the generator (bad source, unsafe name, missing tool) is one of these.
class ContentError : public std::runtime_error {
public:
    explicit ContentError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace content
