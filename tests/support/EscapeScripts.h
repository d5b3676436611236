#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Hostile enemy chunks that once escaped the script bounds, shared by the sandbox test and its
// benchmark. Each fails at its load or at its "attack" call, with `error` in the message, or
// loads and runs "attack" without failing (Runs, no error).
struct EscapeScript {
    enum Phase { Load, Call, Runs };
    const char* name;
    std::string source;
    Phase failsAt;
    const char* error;
    // Cases about another bound run with a longer deadline, so that a slow build still gets
    // to that bound (filling the memory, making a big subject) before its time is up; zero:
    // the default deadline.
    int deadlineMs = 0;
};

const std::vector<EscapeScript>& escapeScripts();

// An enemy whose "damege" returns its blow's number, through the library functions the
// escapes above tried to break; it must still load and work after any of them.
extern const char* const kLibraryUsingEnemy;

} // namespace testsupport
