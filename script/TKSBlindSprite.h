#pragma once

#include "script/TKSShaderSprite.h"

// A snapshot drawn through the blind or mosaic program: "u_time" runs from 0 to 1 over the
// duration, "u_size" is the bar or block size as a fraction of the stage width.
class TKSBlindSprite : public TKSShaderSprite {
public:
    static TKSBlindSprite* createSprite(engine::Texture* texture, float duration, float size);

    float getDuration() const { return duration_; }
    float getSize() const { return size_; }
    float getTime() const { return time_; }

    void buildCustomUniforms() override;
    void setCustomUniforms() override;
    void update(float dt) override;
    std::string kindName() const override { return "TKSBlindSprite"; }

private:
    float duration_ = 0;
    float size_ = 0;
    float time_ = 0;
};
