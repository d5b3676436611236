#pragma once

#include "engine/Layer.h"
#include "engine/Ref.h"
#include "script/IScriptLauncherDelegate.h"

#include <string>

namespace engine {
class MenuItemToggle;
class Scene;
class Sprite;
}
class ScriptLauncher;

// The story scene: brings the files of one scene of a script set up to date, plays it with
// skip, auto and close buttons, and then hands over to the battle of the quest area, back to
// the main scene (which returns to the quest map), or back to the album.
class ScriptLayer : public engine::Layer, public IScriptLauncherDelegate {
public:
    static constexpr const char* kModeBattle = "battle";
    static constexpr const char* kModeAlbum = "album";
    static constexpr const char* kAtlas = "script_images.plist";
    static constexpr const char* kSystemFile = "system.dat";
    static constexpr int kLauncherZOrder = 100;
    static constexpr int kSkipTag = 1;
    static constexpr int kAutoTag = 2;
    static constexpr int kCloseTag = 3;
    static constexpr float kHandOverFade = 0.5f;
    static constexpr float kDownloadDelay = 0.1f;

    // The story of GlobalConfig storyBlock (its eventId) from the set `key`.
    static engine::Scene* sceneWithKey(const std::string& key);
    // One scene of the set `key`, replayed from the album, which reopens at `albumPage`.
    static engine::Scene* sceneWithAlbum(const std::string& key, const std::string& scene, int albumPage);
    static ScriptLayer* create(const std::string& key, const std::string& mode, const std::string& albumScene = {},
                               int albumPage = 0);

    ~ScriptLayer() override;

    ScriptLauncher* launcher() const { return launcher_.get(); }
    int readyFlag() const { return ready_; }
    const std::string& setKey() const { return key_; }
    const std::string& mode() const { return mode_; }
    // The scene the story plays: the block's eventId or the album scene.
    std::string sceneName() const;
    engine::MenuItemToggle* skipButton() const { return skip_; }
    engine::MenuItemToggle* autoButton() const { return auto_; }
    engine::Sprite* closeButton() const { return close_; }

    // IScriptLauncherDelegate
    void scriptStep(ITKSScript*) override {}
    void autoSave() override {}
    void showSelect() override {}
    void scriptComplete() override;

    bool touchBegan(engine::Touch* touch) override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    std::string kindName() const override { return "ScriptLayer"; }

    ScriptLayer(std::string key, std::string mode, std::string albumScene, int albumPage);

private:
    void startDownload();
    void downloadComplete(engine::Ref* version);
    void startStory();
    void addButtons();
    void fail();
    void handOver(engine::Scene* next);
    void toggle(engine::MenuItemToggle* pressed, engine::MenuItemToggle* other, bool skip);
    void showModes(float dt);
    // Desktop controls: Space or Return as a tap on the stage, Control skips while held, A
    // switches auto, the right button hides and shows the windows.
    void keyEvent(engine::Ref* event);

    engine::RefPtr<ScriptLauncher> launcher_;
    std::string key_;
    std::string mode_;
    std::string albumScene_;
    int albumPage_ = 0;
    int ready_ = 0;
    engine::MenuItemToggle* skip_ = nullptr;
    engine::MenuItemToggle* auto_ = nullptr;
    engine::Sprite* close_ = nullptr;
    bool scheduled_ = false;
    bool observing_ = false;
    bool finished_ = false;
    bool skipHeld_ = false;
};
