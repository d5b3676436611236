#pragma once

namespace server {

// Each connection holds a descriptor: lifts the soft open-file limit to the hard one the system
// grants. Returns the limit now in force.
long long raiseOpenFileLimit();

} // namespace server
