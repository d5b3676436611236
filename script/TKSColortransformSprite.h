#pragma once

#include "script/TKSShaderSprite.h"

#include <array>

// A snapshot drawn through the colour-matrix program: "u_time" runs from 0 to 1 over the
// duration and mixes in the 20-value matrix.
class TKSColortransformSprite : public TKSTimedSprite {
public:
    static TKSColortransformSprite* createSprite(engine::Texture* texture, float duration, const float* matrix);

    const std::array<float, 20>& getMatrix() const { return matrix_; }

    void buildCustomUniforms() override;
    std::string kindName() const override { return "TKSColortransformSprite"; }

private:
    std::array<float, 20> matrix_{};
};
