#pragma once

#include "engine/Sprite.h"

#include <functional>
#include <string>

// A sprite drawn through a fragment program read from a file, with uniforms its kinds update
// every frame. Each kind runs for a duration and then calls its completion once; a duration
// of 0 or less, or a program that cannot be built, completes on the first frame.
class TKSShaderSprite : public engine::Sprite {
public:
    // Reads the file and builds the program (the standard vertex program and this fragment
    // program); false when it cannot.
    bool loadShaderProgram(const std::string& file);
    virtual bool initShader();
    virtual void buildCustomUniforms() = 0;
    virtual void setCustomUniforms() = 0;
    const std::string& getFragmentSource() const { return fragmentSource_; }
    void setFragmentSource(const std::string& file) { fragmentSource_ = file; }

    void setCallFunc(std::function<void()> done) { done_ = std::move(done); }
    // True once the program is usable (or the file is readable in runs without GL).
    bool isUsable() const { return usable_; }
    float getElapsed() const { return elapsed_; }

    std::string kindName() const override { return "TKSShaderSprite"; }

protected:
    void startTimer();
    // Runs the completion once, after stopping the updates.
    void complete();
    float elapsed_ = 0;

private:
    std::string fragmentSource_;
    std::function<void()> done_;
    bool usable_ = false;
    bool completed_ = false;
};

// A shader sprite over a whole snapshot whose "u_time" runs from 0 to 1 over its duration.
class TKSTimedSprite : public TKSShaderSprite {
public:
    float getDuration() const { return duration_; }
    float getTime() const { return time_; }

    void setCustomUniforms() override;
    void update(float dt) override;

protected:
    // The whole texture, anchored at its lower left corner; false without one.
    bool initTimed(engine::Texture* texture, float duration);

    float duration_ = 0;
    float time_ = 0;
};
