#include "script/commands/TKSendselect.h"

#include "script/ScriptLauncher.h"

void TKSendselect::play(ScriptLauncher* launcher)
{
    // With no choice collected there is no button to tap: the script goes on.
    if (launcher->getSelectionLabels()->empty()) {
        launcher->setState(ScriptLauncher::Ready);
        launcher->playNext();
        return;
    }
    launcher->showSelect();
}
