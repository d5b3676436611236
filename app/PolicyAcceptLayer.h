#pragma once

#include "engine/Layer.h"

namespace engine {
class Scene;
}
class WebView;

// The terms of use, shown once before the first start; accepting records it in the
// configuration file and opens the main scene.
class PolicyAcceptLayer : public engine::Layer {
public:
    static engine::Scene* scene();
    static PolicyAcceptLayer* create();

    void accept();

    void onEnter() override;
    void onExit() override;

    std::string kindName() const override { return "PolicyAcceptLayer"; }

private:
    PolicyAcceptLayer() = default;
    void build();

    WebView* webView_ = nullptr;
    bool accepted_ = false;
};
