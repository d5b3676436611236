/*
 * Does no work of its own and passes straight to the next command.
 */
#include "script/commands/TKSdeferred.h"

#include "script/ScriptLauncher.h"

void TKSdeferred::play(ScriptLauncher* launcher)
{
    launcher->setState(ScriptLauncher::Ready);
    launcher->playNext();
}
