#pragma once

// The return to the title lives with the dialogs now, where every screen can reach it; this
// name stays for the callers that include it from here.
#include "widgets/ErrorRestart.h"
