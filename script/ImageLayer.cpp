/*
 * Draws a stage layer from the file name and placement values stored in it beforehand.
 * updateTextureWithClean is the step that consumes a pending change: it calls updateTexture, then
 * sets position, opacity and visibility. updateTexture picks the form by the file name, showing a
 * plain picture or composite base in the layer's own texture, and overlays or a skeleton as
 * children. shownFile_ is set only once the skeleton, base or picture has loaded, so it can differ
 * from fileName_.
 */
#include "script/ImageLayer.h"

#include "engine/FileUtils.h"
#include "engine/SpriteFrame.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "engine/Value.h"
#include "engine/render/Program.h"
#include "engine/render/Texture.h"
#include "engine/spine/SkeletonNode.h"

#include <algorithm>
#include <cmath>

namespace {

bool confined(const std::string& name)
{
    return engine::FileUtils::isConfinedRelativePath(name);
}

// Empty pieces are kept: "a__b" gives "a", "", "b", and an empty text gives one empty part.
// showComposite builds names from the index of a part, so dropping one would shift the rest.
std::vector<std::string> splitParts(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t bar = text.find('_', start);
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return parts;
        start = bar + 1;
    }
}

} // namespace

ImageLayer* ImageLayer::create()
{
    return engine::makeAutoreleased<ImageLayer>();
}

engine::SkeletonNode* ImageLayer::skeleton() const
{
    for (engine::Node* child : children())
        if (auto* node = dynamic_cast<engine::SkeletonNode*>(child)) return node;
    return nullptr;
}

engine::Node* ImageLayer::picture() const
{
    // The skeleton comes first because showSkeleton empties the layer's own rectangle, which would
    // otherwise read as no picture.
    if (engine::SkeletonNode* node = skeleton()) return node;
    if (texture() && textureRect().size.width > 0 && textureRect().size.height > 0) return const_cast<ImageLayer*>(this);
    return nullptr;
}

void ImageLayer::showSkeleton()
{
    // The layer's own picture must not stay visible behind the skeleton. It is emptied before the
    // checks, so a skeleton that fails to load leaves the layer blank.
    setTextureRect({});
    // The skeleton data file is the text before the first "." with ".json".
    std::string data = fileName_.substr(0, fileName_.find('.')) + ".json";
    if (!confined(fileName_) || !confined(data)) return;
    engine::SkeletonNode* node = engine::SkeletonNode::create(data, fileName_, 1);
    if (!node) return;
    node->setMix(kSkeletonMix);
    shownFile_ = fileName_;
    // A skeleton image command without a scale means its natural size.
    double scale = spineScale_ == kNotGivenNumber ? 1.0 : spineScale_;
    // Flipping mirrors only the horizontal axis: scale 0.8 becomes (-0.8, 0.8).
    node->setScale(static_cast<float>(flipX_ ? -scale : scale), static_cast<float>(scale));
    addChild(node);
    if (!spineClothes_) return;
    std::string plist = spineClothes_->getString("plist");
    // The atlas has to be loaded before the loop below, which looks images up by frame name first
    // and only then as single picture files.
    if (!plist.empty() && confined(plist + ".plist")) engine::SpriteFrameCache::shared().addSpriteFramesWithFile(plist + ".plist");
    if (engine::Dictionary* parts = spineClothes_->getDictionary("parts")) {
        for (const std::string& slot : parts->keys()) {
            std::string image = parts->getString(slot);
            engine::SpriteFrame* frame = engine::SpriteFrameCache::shared().spriteFrameByName(image);
            if (!frame && confined(image))
                if (engine::Texture* texture = engine::TextureCache::shared().addImage(image))
                    frame = engine::SpriteFrame::create(texture, {0, 0, float(texture->pixelWidth()), float(texture->pixelHeight())});
            if (frame) node->setSlotImage(slot, frame);
        }
    }
    std::string skin = spineClothes_->getString("skin");
    if (!skin.empty()) node->setSkin(skin);
}

// Expects "+++" in fileName_, which updateTexture has checked. "bg+++a_b.png" gives base "bg" and
// parts "a" and "b": the atlas is "bg.plist", the base picture "bg+0_a.png" and the overlay frame
// "bg+1_b.png".
void ImageLayer::showComposite()
{
    size_t mark = fileName_.find("+++");
    std::string base = fileName_.substr(0, mark);
    size_t dot = fileName_.find('.', mark + 3);
    std::vector<std::string> parts = splitParts(fileName_.substr(mark + 3, dot == std::string::npos ? std::string::npos : dot - mark - 3));
    std::string plist = base + ".plist";
    if (!confined(plist)) return;
    auto& frames = engine::SpriteFrameCache::shared();
    bool loaded = frames.addSpriteFramesWithFile(plist);
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string name = base + "+" + std::to_string(i) + "_" + parts[i] + ".png";
        if (i == 0) {
            engine::Texture* texture = confined(name) ? engine::TextureCache::shared().addImage(name) : nullptr;
            // Without a base picture no overlays are added; leaving by break still reaches the
            // atlas removal after the loop.
            if (!texture) break;
            setTexture(texture);
            setTextureRect({0, 0, float(texture->pixelWidth()), float(texture->pixelHeight())});
            shownFile_ = fileName_;
            continue;
        }
        if (engine::Sprite* overlay = engine::Sprite::createWithSpriteFrameName(name)) {
            // The centre comes from the layer's content size, so part 0 has to set the texture
            // rectangle before any overlay is placed.
            overlay->setPosition({contentSize().width / 2, contentSize().height / 2});
            addChild(overlay);
        }
    }
    // Waits until the loop is done, since the overlays are looked up by frame name.
    if (loaded) frames.removeSpriteFramesFromFile(plist);
}

void ImageLayer::updateTexture()
{
    removeAllChildren();
    // Tested before "+++", so a name holding both marks is treated as a skeleton.
    if (fileName_.find(".atlas") != std::string::npos) {
        shownFile_.clear();
        showSkeleton();
    } else if (fileName_.empty()) {
        shownFile_.clear();
        setTextureRect({});
    } else if (fileName_.find("+++") != std::string::npos) {
        shownFile_.clear();
        setTextureRect({});
        showComposite();
    } else {
        engine::Texture* texture = confined(fileName_) ? engine::TextureCache::shared().addImage(fileName_) : nullptr;
        // Unlike the other branches, this one has not cleared shownFile_ or the rectangle, which
        // is what keeps the old picture when loading fails.
        if (!texture) return;
        setTexture(texture);
        setTextureRect({0, 0, float(texture->pixelWidth()), float(texture->pixelHeight())});
        shownFile_ = fileName_;
    }
}

void ImageLayer::updateTextureWithClean(bool clean)
{
    if (clean) removeAllChildren();
    if (useLayer_) {
        updateTexture();
        // The change is used up here; a later call without a new one leaves the layer alone, or
        // hides it when clean is set.
        useLayer_ = false;
        float width = screenSize_.width, height = screenSize_.height;
        // Positions count from the stage centre: on a stage 960 wide, imgX 100 becomes -380, and
        // an x not given becomes 0.
        float x = (imgX_ != kNotGiven ? float(imgX_) : width / 2) - width / 2;
        // A skeleton starts at the bottom edge, and the file name test covers one that failed to
        // load. A centre-anchored picture gets its lower edge there: stage height 640 and picture
        // height 600 give -20. imgY is then added to this base.
        float y = skeleton() || fileName_.find(".atlas") != std::string::npos
                      ? -height / 2
                      : std::trunc(-(height - contentSize().height) / 2);
        if (imgY_ != kNotGiven) y += float(imgY_);
        double alpha = imgAlpha_ == kNotGivenNumber ? 1.0 : imgAlpha_;
        // Clamped before the cast, because a value outside 0 to 255 does not fit the byte. An
        // alpha of 0.5 becomes 127.
        setOpacity(static_cast<uint8_t>(std::clamp(std::floor(alpha * 255), 0.0, 255.0)));
        setPosition({x, y});
        setVisible(true);
    } else if (clean) {
        script_.clear();
        setVisible(false);
    }
}

bool ImageLayer::loadShaderProgram(const std::string& file, const float* matrix)
{
    engine::RefPtr<engine::Program> program(engine::Program::createWithFragmentFile(file));
    if (!program) return false;
    program->setUniform("u_time", 1.0f);
    program->setUniform("u_matrix", matrix, 20);
    // Set only after the program was built, so a failure leaves the layer's drawing state
    // untouched.
    setProgram(program.get());
    setBlendFunc({770, 771});
    return true;
}
