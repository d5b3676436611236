#pragma once

#include "script/TKSShaderSprite.h"

#include <array>

// A snapshot drawn through the colour-matrix program: "u_time" runs from 0 to 1 over the
// duration and mixes in the 20-value matrix.
class TKSColortransformSprite : public TKSShaderSprite {
public:
    static TKSColortransformSprite* createSprite(engine::Texture* texture, float duration, const float* matrix);

    float getDuration() const { return duration_; }
    const std::array<float, 20>& getMatrix() const { return matrix_; }
    float getTime() const { return time_; }

    void buildCustomUniforms() override;
    void setCustomUniforms() override;
    void update(float dt) override;
    std::string kindName() const override { return "TKSColortransformSprite"; }

private:
    float duration_ = 0;
    std::array<float, 20> matrix_{};
    float time_ = 0;
};
