#pragma once

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Geometry.h"
#include "engine/Layer.h"
#include "engine/RenderTexture.h"
#include "script/ITKSScript.h"

#include <rapidjson/document.h>

#include <string>
#include <string_view>
#include <vector>

class IScriptLauncherDelegate;
class ITKSScript;
class ImageLayer;
class MessageBacklog;
class SaveObject;
class TextPlayer;
class TKSselect;
class TKSselectlabel;

// Plays one story: owns the stage (image layers, text layers, mask, particles, system area),
// expands a scene of the archive into plain script text and runs it command by command, on
// taps, on the skip and auto timers, or when a command reports that it finished.
class ScriptLauncher : public engine::Layer {
public:
    enum State {
        Ready = 0,
        Typing = 1,
        Busy = 3,
        TimedWait = 5,
        Held = 6,
        Choosing = 7,
        ScreenEffect = 8,
        MoviePlaying = 9,
        Jumping = 10,
        Finished = 11,
        CompleteTyping = 12,
        External = 13,
    };
    // Guards against archives that would never end expanding.
    static constexpr int kMaxSpliceDepth = 16;
    static constexpr size_t kMaxSceneBytes = 64u << 20;
    // Steps run within one playNext before the rest waits for the next frame.
    static constexpr int kMaxStepsPerCall = 100000;
    static constexpr int kChoiceTag = 1000;

    static ScriptLauncher* create();
    ScriptLauncher();
    ~ScriptLauncher() override;

    void setDelegate(IScriptLauncherDelegate* delegate) { delegate_ = delegate; }
    IScriptLauncherDelegate* getDelegate() const { return delegate_; }

    void setDataDir(const std::string& dir);
    const std::string& getDataDir() const { return dataDir_; }
    // Builds the stage from the named file and reads the archive. False, with no stage, when
    // the file is missing or any member is missing or of the wrong type.
    bool loadSystemDat(const std::string& file);
    bool hasStage() const { return allImageLayer_ != nullptr; }

    void requestScript(const std::string& sceneName);
    void expandScript(const std::string& sceneName);
    // The next command (one reference owned by the caller), or none at the end of the scene.
    ITKSScript* parseNext();
    void playNext();

    int getState() const { return state_; }
    void setState(int state) { state_ = state; }
    bool getEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    void setSkipMode(bool on);
    bool getSkipMode() const { return skipMode_; }
    void setAutoMode(bool on);
    bool getAutoMode() const { return autoMode_; }
    void skipModeUpdate(float dt);

    void showSelect();
    void selectCallback(TKSselectlabel* label);
    engine::Node* findLayer(const std::string& id);
    void textLayerViewChange(TextPlayer* player);
    void front2mask();
    void screenFlip();
    void stopLauncher();

    // The state to resume the story from: variables, scene and line, the lines that redraw
    // the pictures and restart the music, and a picture of the stage (when the thumbnail size
    // is set). Loading it into a launcher of the same archive goes on at that line.
    SaveObject* saveData(const std::string& title);
    void loadData(SaveObject* save);
    // The pictures' image lines, a fade-in and the music line of a save.
    std::string preloadScript() const;

    // A file of the story's folder by a confined relative name; empty when it is not there.
    std::string dataPath(const std::string& name) const;
    // The movie's end, however it ended.
    void moviePlaybackFinished();

    // Touch entry (all touches of a phase at once).
    void touchesBegan(const engine::TouchSet& touches) override;
    void onEnter() override;
    void onExit() override;

    TextPlayer* getDefaultMessage() const { return defaultMessage_; }
    engine::Node* getAllImageLayer() const { return allImageLayer_.get(); }
    engine::RenderTexture* getMaskLayer() const { return maskLayer_.get(); }
    engine::Node* getFrontImageArea() const { return frontImageArea_.get(); }
    engine::Node* getParticleArea() const { return particleArea_.get(); }
    engine::Node* getSystemArea() const { return systemArea_.get(); }
    int getScreenWidth() const { return screenWidth_; }
    int getScreenHeight() const { return screenHeight_; }
    engine::Size getThumbnailSize() const { return thumbnailSize_; }
    void setThumbnailSize(engine::Size size) { thumbnailSize_ = size; }
    float getTextSpeed() const { return textSpeed_; }
    void setTextSpeed(float speed) { textSpeed_ = speed; }
    float getAutoSpeed() const { return autoSpeed_; }
    void setAutoSpeed(float speed) { autoSpeed_ = speed; }
    engine::Dictionary* getGlobalFlag() const { return globalFlag_.get(); }
    engine::Dictionary* getFlagData() const { return flagData_.get(); }
    TKSselect* getSelectScript() const { return selectScript_.get(); }
    void setSelectScript(TKSselect* select);
    engine::Array* getSelectionLabels() const { return selectionLabels_.get(); }
    bool getNotReadingTextSkip() const { return notReadingTextSkip_; }
    void setNotReadingTextSkip(bool on) { notReadingTextSkip_ = on; }
    bool getAlreadyColorChange() const { return alreadyColorChange_; }
    void setAlreadyColorChange(bool on) { alreadyColorChange_ = on; }
    const std::string& getLastMessage() const { return lastMessage_; }
    void setLastMessage(const std::string& text) { lastMessage_ = text; }
    bool getSaveOnSelect() const { return saveOnSelect_; }
    void setSaveOnSelect(bool on) { saveOnSelect_ = on; }
    const std::string& getSceneName() const { return sceneName_; }
    int getLineBase() const { return lineBase_; }
    long getPosition() const { return position_; }
    const std::string& getSceneText() const { return sceneText_; }
    const std::vector<engine::RefPtr<ImageLayer>>& getImageLayers() const { return imageLayers_; }
    const std::vector<engine::RefPtr<TextPlayer>>& getTextLayers() const { return textLayers_; }

    // The list of recent messages the mouse wheel opens (none without a stage). While it is
    // open, taps close it and stay out of the script, and auto and skip wait.
    MessageBacklog* getBacklog() const { return backlog_.get(); }
    void addToBacklog(const std::string& speaker, const std::string& text);

    // Script text run before the rest of the scene (if branches, choice blocks, save preloads).
    // Consumed by an offset, so long branches are not copied step by step.
    void prependPendingScript(std::string_view text);
    std::string_view pendingScript() const;

    // Read and written directly by the sound and effect commands.
    float bgmVolume = 1.0f;
    float seVolume = 1.0f;
    std::string bgmFile;
    engine::RefPtr<engine::Dictionary> playingSounds;
    engine::RefPtr<engine::Dictionary> runningEffects;
    engine::RefPtr<engine::Dictionary> particles;

    std::string kindName() const override { return "ScriptLauncher"; }

private:
    void expandInto(const std::string& sceneName, std::vector<std::string>& open);
    bool sceneRange(const std::string& sceneName, size_t& first, size_t& last) const;
    // Cuts one command from `source` starting at `pos`; counts lines when asked.
    ITKSScript* cut(std::string_view source, size_t& pos, bool counting, bool fromPending, size_t pendingStart);
    void stepOnce();
    void clearStage();

    engine::Rect touchArea_;
    std::string sceneName_;
    int lineBase_ = 0;
    int lineCount_ = 0;
    long position_ = 0;
    std::string sceneText_;
    float autoTimer_ = 0;
    std::vector<engine::RefPtr<ImageLayer>> imageLayers_;
    std::vector<engine::RefPtr<TextPlayer>> textLayers_;
    std::string dataDir_;
    std::string scriptData_;
    rapidjson::Document scriptPoints_;
    std::string selectImage_;
    int selectFontSize_ = 0;
    engine::Color3B selectFontColor_;
    std::string pendingScript_;
    size_t pendingOffset_ = 0;
    IScriptLauncherDelegate* delegate_ = nullptr;
    int state_ = Ready;
    bool enabled_ = false;
    bool skipMode_ = false;
    bool autoMode_ = false;
    TextPlayer* defaultMessage_ = nullptr;
    std::string lastMessage_;
    engine::RefPtr<engine::Node> allImageLayer_;
    engine::RefPtr<engine::RenderTexture> maskLayer_;
    engine::RefPtr<engine::Node> frontImageArea_;
    engine::RefPtr<engine::Node> particleArea_;
    engine::RefPtr<engine::Node> systemArea_;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    engine::Size thumbnailSize_;
    float textSpeed_ = 0.03f;
    float autoSpeed_ = 2.0f;
    engine::RefPtr<engine::Dictionary> globalFlag_;
    engine::RefPtr<engine::Dictionary> flagData_;
    engine::RefPtr<TKSselect> selectScript_;
    engine::RefPtr<engine::Array> selectionLabels_;
    bool notReadingTextSkip_ = true;
    bool alreadyColorChange_ = true;
    bool saveOnSelect_ = true;

    void wheelTurned(engine::Ref* turn);

    engine::RefPtr<MessageBacklog> backlog_;
    // Commands of this launcher that still run per frame, so stopping this launcher stops
    // them and not those of another launcher that has started meanwhile.
    std::vector<engine::RefPtr<ITKSScript>> runningCommands_;
    bool inPlayNext_ = false;
    bool playNextAgain_ = false;
};
