#pragma once

#include "engine/Node.h"

#include <string>

// A picture slot of the stage (backgrounds, characters, the face of a text window), addressed
// by its layer id. It draws one plain picture; the image command fills in the rest later.
class ImageLayer : public engine::Node {
public:
    static ImageLayer* create();

    const std::string& getLayerId() const { return layerId_; }
    void setLayerId(const std::string& id) { layerId_ = id; }
    bool getUseLayer() const { return useLayer_; }
    void setUseLayer(bool use) { useLayer_ = use; }
    const std::string& getFileName() const { return fileName_; }
    void setFileName(const std::string& file) { fileName_ = file; }
    void setScreenSize(engine::Size size) { screenSize_ = size; }
    engine::Size getScreenSize() const { return screenSize_; }
    // The last image command line that drew this layer (kept for save records).
    const std::string& getScript() const { return script_; }
    void setScript(const std::string& line) { script_ = line; }

    // Shows the picture named by the file name (nothing when it is empty or missing).
    void updateTexture();
    void updateTextureWithClean(bool clean);

    engine::Node* picture() const { return picture_; }
    std::string kindName() const override { return "ImageLayer"; }

private:
    std::string layerId_;
    bool useLayer_ = false;
    std::string fileName_;
    std::string script_;
    engine::Size screenSize_;
    engine::Node* picture_ = nullptr;
};
