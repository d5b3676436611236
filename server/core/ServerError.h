#pragma once

#include <stdexcept>

namespace server {

// A fault of the server's own setup or storage (bad option, unreadable data file, SQL error).
class ServerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace server
