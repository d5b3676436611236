#pragma once

#include "engine/Dictionary.h"
#include "engine/Ref.h"
#include "engine/render/Image.h"

#include <cstdint>
#include <string>

// A saved story: the variables, the scene and line to resume at, the script lines that
// redraw the pictures and restart the music, and a picture of the stage. The save file is the
// Base64 text of the record's pretty-printed JSON.
class SaveObject : public engine::Ref {
public:
    static SaveObject* create();

    // Writes the save file at `path` and the side files "thumbnail.png" (when there is a
    // thumbnail) and "save.json" in the library directory, each replaced atomically. False
    // when the save file could not be written.
    bool saveToJson(const std::string& path) const;
    // The record of a save file; none when the file cannot be read, is not Base64 of a JSON
    // object, or lacks a member or has one of the wrong type.
    static SaveObject* loadToSaveFile(const std::string& path);
    // The same, from the file's bytes.
    static SaveObject* loadFromText(std::string_view text);
    // The JSON text that the save file encodes.
    std::string jsonText() const;

    engine::Dictionary* getFlagData() const { return flagData_.get(); }
    void setFlagData(engine::Dictionary* data) { flagData_ = data; }
    engine::Image* getThumbnail() const { return thumbnail_.get(); }
    void setThumbnail(engine::Image* image) { thumbnail_ = image; }
    const std::string& getSaveTitle() const { return saveTitle_; }
    void setSaveTitle(const std::string& title) { saveTitle_ = title; }
    const std::string& getSaveComment() const { return saveComment_; }
    void setSaveComment(const std::string& comment) { saveComment_ = comment; }
    int32_t getSaveDate() const { return saveDate_; }
    void setSaveDate(int32_t date) { saveDate_ = date; }
    const std::string& getSceneId() const { return sceneId_; }
    void setSceneId(const std::string& id) { sceneId_ = id; }
    int32_t getSceneIdx() const { return sceneIdx_; }
    void setSceneIdx(int32_t index) { sceneIdx_ = index; }
    const std::string& getPreloadScript() const { return preloadScript_; }
    void setPreloadScript(const std::string& script) { preloadScript_ = script; }
    bool getLock() const { return lock_; }
    void setLock(bool lock) { lock_ = lock; }
    int32_t getFlag() const { return flag_; }
    void setFlag(int32_t flag) { flag_ = flag; }

private:
    engine::RefPtr<engine::Dictionary> flagData_;
    engine::RefPtr<engine::Image> thumbnail_;
    std::string saveTitle_;
    std::string saveComment_;
    int32_t saveDate_ = 0;
    std::string sceneId_;
    int32_t sceneIdx_ = 0;
    std::string preloadScript_;
    bool lock_ = false;
    int32_t flag_ = 0;
};
