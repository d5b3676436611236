/*
 * Keeps one message layer behind a static reference. show() rewrites the label of a layer that is
 * still running, or else builds a new layer on the running scene. show() and isDisplayed() both
 * ask current(), which first drops a layer that has stopped running.
 */
#include "widgets/ModalDialog.h"

#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/Scene.h"

using namespace engine;

namespace {
// Held, so that a scene replaced under it cannot leave a dangling pointer; a layer that is no
// longer in the running scene counts as closed.
RefPtr<LayerColor>& shown()
{
    // Allocated and never deleted, so no reference is released during static destruction at exit,
    // when engine objects may already be gone.
    static auto* layer = new RefPtr<LayerColor>();
    return *layer;
}

LayerColor* current()
{
    if (shown() && !shown()->isRunning()) shown() = nullptr;
    return shown().get();
}
} // namespace

void ModalDialog::show(const std::string& text)
{
    if (LayerColor* layer = current()) {
        if (auto* label = dynamic_cast<Label*>(layer->childByTag(kLabelTag))) label->setString(text);
        return;
    }
    Scene* scene = Director::shared().runningScene();
    if (!scene) return;
    Size screen = Director::shared().visibleSize();
    auto* layer = LayerColor::create({0, 0, 0, 162}, screen.width, screen.height);
    // If the label cannot be made, the darkened layer is still shown, without text.
    if (auto* label = Label::create(text, "fonts/MTLmr3m.ttf", 36, {screen.width, 160}, TextHAlignment::Center,
                                    TextVAlignment::Center)) {
        label->setPosition({screen.width / 2, screen.height / 2});
        layer->addChild(label, 0, kLabelTag);
    }
    scene->addChild(layer, kZOrder);
    shown() = layer;
}

void ModalDialog::close()
{
    // The local reference keeps the layer alive through its removal, while the shared one is
    // already empty and the dialog counts as closed.
    RefPtr<LayerColor> layer = shown();
    shown() = nullptr;
    if (layer) layer->removeFromParent(true);
}

bool ModalDialog::isDisplayed() { return current() != nullptr; }
