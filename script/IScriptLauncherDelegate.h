#pragma once

class ITKSScript;

// The host of a story launcher.
class IScriptLauncherDelegate {
public:
    virtual ~IScriptLauncherDelegate() = default;
    // A command has just been started.
    virtual void scriptStep(ITKSScript* script) = 0;
    // Choices are about to be shown: the story should be saved.
    virtual void autoSave() = 0;
    // The choices are on screen.
    virtual void showSelect() = 0;
    // The scene text is exhausted.
    virtual void scriptComplete() = 0;
};
