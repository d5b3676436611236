#pragma once

#include "engine/Node.h"

#include <rapidjson/document.h>

#include <string>

// The animated "tap to go on" mark of a text window: its frames shown in turn.
class AnimationIcon : public engine::Node {
public:
    static constexpr float kMinInterval = 1.0f / 60;

    // None when the definition has no usable image list.
    static AnimationIcon* setupIcon(const rapidjson::Value& definition);

    void setEnabled(bool enabled);
    bool getEnabled() const { return enabled_; }
    const std::string& getName() const { return name_; }
    float getInterval() const { return interval_; }
    int getFrameIndex() const { return index_; }
    engine::Size getIconSize() const { return size_; }

    void onExit() override;
    std::string kindName() const override { return "AnimationIcon"; }

private:
    void mainLoop(float dt);

    float elapsed_ = 0;
    int index_ = 0;
    bool enabled_ = false;
    std::string name_;
    float interval_ = kMinInterval;
    int rotation_ = 0;
    engine::Size size_;
};
