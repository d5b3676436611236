#pragma once

#include "engine/Dictionary.h"
#include "engine/Sprite.h"

#include <string>

namespace engine {
class SkeletonNode;
}

// A picture slot of the stage (backgrounds, characters, the face of a text window), addressed
// by its layer id. The image command records what to show; the next transition draws it.
// Shows a plain picture, a composite ("base+++a_b.png": base image and atlas overlays) or
// a skeleton ("name.atlas") as its child.
class ImageLayer : public engine::Sprite {
public:
    // Numbers meaning "not given" in the position and opacity members.
    static constexpr int kNotGiven = 32767;
    static constexpr double kNotGivenNumber = 32767.0;
    static constexpr float kSkeletonMix = 0.2f;

    static ImageLayer* create();

    const std::string& getLayerId() const { return layerId_; }
    void setLayerId(const std::string& id) { layerId_ = id; }
    bool getUseLayer() const { return useLayer_; }
    void setUseLayer(bool use) { useLayer_ = use; }
    bool getClearFlg() const { return clearFlg_; }
    void setClearFlg(bool clear) { clearFlg_ = clear; }
    const std::string& getFileName() const { return fileName_; }
    void setFileName(const std::string& file) { fileName_ = file; }
    int getImgX() const { return imgX_; }
    void setImgX(int x) { imgX_ = x; }
    int getImgY() const { return imgY_; }
    void setImgY(int y) { imgY_ = y; }
    double getImgAlpha() const { return imgAlpha_; }
    void setImgAlpha(double alpha) { imgAlpha_ = alpha; }
    double getSpineScale() const { return spineScale_; }
    void setSpineScale(double scale) { spineScale_ = scale; }
    bool getFlipX() const { return flipX_; }
    void setFlipX(bool flip) { flipX_ = flip; }
    engine::Dictionary* getspineClothes() const { return spineClothes_.get(); }
    void setspineClothes(engine::Dictionary* clothes) { spineClothes_ = clothes; }
    void setScreenSize(engine::Size size) { screenSize_ = size; }
    engine::Size getScreenSize() const { return screenSize_; }
    // The last image command line that drew this layer (kept for save records).
    const std::string& getScript() const { return script_; }
    void setScript(const std::string& line) { script_ = line; }

    // Draws the file name now; a plain picture that cannot be loaded keeps the old one.
    void updateTexture();
    // Applies a pending change (placing and showing the layer); with `clean`, a layer without
    // one is emptied and hidden.
    void updateTextureWithClean(bool clean);
    // Draws the layer through the fragment program of the file with the 20 colour-matrix
    // values; false (standard program kept) when it cannot be built.
    bool loadShaderProgram(const std::string& file, const float* matrix);

    // The node that shows the picture: the layer itself, its skeleton, or none when empty.
    engine::Node* picture() const;
    engine::SkeletonNode* skeleton() const;
    // The picture file the layer shows now (empty for none); a file that failed is not it.
    const std::string& getShownFile() const { return shownFile_; }
    std::string kindName() const override { return "ImageLayer"; }
    std::string displayedImageName() const override { return shownFile_; }

private:
    void showSkeleton();
    void showComposite();

    std::string layerId_;
    std::string fileName_;
    std::string shownFile_;
    int imgX_ = kNotGiven;
    int imgY_ = kNotGiven;
    bool useLayer_ = false;
    bool clearFlg_ = false;
    engine::Size screenSize_;
    std::string script_;
    double imgAlpha_ = kNotGivenNumber;
    double spineScale_ = kNotGivenNumber;
    engine::RefPtr<engine::Dictionary> spineClothes_;
    bool flipX_ = false;
};
