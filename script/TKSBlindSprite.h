#pragma once

#include "script/TKSShaderSprite.h"

// A snapshot drawn through the blind or mosaic program: "u_time" runs from 0 to 1 over the
// duration, "u_size" is the bar or block size as a fraction of the stage width.
class TKSBlindSprite : public TKSTimedSprite {
public:
    static TKSBlindSprite* createSprite(engine::Texture* texture, float duration, float size);

    float getSize() const { return size_; }

    void buildCustomUniforms() override;
    std::string kindName() const override { return "TKSBlindSprite"; }

private:
    float size_ = 0;
};
