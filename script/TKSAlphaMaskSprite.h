#pragma once

#include "script/TKSShaderSprite.h"

// The snapshot of the old pictures, dissolved through a grey mask: "u_time" runs from 1 to −1
// (from −1 to 1 when reversed) over the duration; the program samples the mask on unit 0 and
// the snapshot on unit 1.
class TKSAlphaMaskSprite : public TKSShaderSprite {
public:
    // None when the mask picture cannot be loaded.
    static TKSAlphaMaskSprite* createSprite(const std::string& maskFile, engine::Texture* snapshot, float duration);
    static TKSAlphaMaskSprite* createSprite(engine::Sprite* mask, engine::Texture* snapshot, float duration);

    void setReverse(bool reverse) { reverse_ = reverse; }
    bool getReverse() const { return reverse_; }
    engine::Texture* getMaskTexture() const { return mask_.get(); }
    float getDuration() const { return duration_; }
    const std::string& getEase() const { return ease_; }
    float getTime() const { return time_; }

    void buildCustomUniforms() override;
    void setCustomUniforms() override;
    void update(float dt) override;
    engine::DrawState drawState() const override;
    std::string kindName() const override { return "TKSAlphaMaskSprite"; }

private:
    bool init(engine::Texture* mask, engine::Texture* snapshot, float duration);

    engine::RefPtr<engine::Texture> mask_;
    float duration_ = 0;
    bool reverse_ = false;
    std::string ease_ = "linear";
    float half_ = 0;
    bool firstFrame_ = true;
    float time_ = 1;
};
