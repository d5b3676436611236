/*
 * Opens and tears down a hidden GL context with its renderer for tests. open() must succeed before
 * beginFrame() or the accessors are used, since they dereference the pointers unchecked.
 */
#include "tests/support/HiddenWindow.h"

#include "engine/render/Program.h"

namespace testsupport {

bool HiddenWindow::open(int width, int height, std::string* error)
{
    engine::GraphicsOptions options;
    options.width = width;
    options.height = height;
    options.hidden = true;
    options.resizable = false;
    context_ = engine::GraphicsContext::create(options, error);
    if (!context_) return false;
    width_ = width;
    height_ = height;
    renderer_ = std::make_unique<engine::Renderer>();
    return true;
}

void HiddenWindow::close()
{
    // The destructor calls this again after an explicit close, and also after a failed open;
    // returning here keeps the GL cleanup from running without a context.
    if (!context_) return;
    engine::Program::purgeStandard();
    renderer_.reset();
    context_.reset();
}

void HiddenWindow::beginFrame(engine::Color4F clear)
{
    renderer_->beginFrame(context_->drawableSize(), {float(width_), float(height_)}, clear);
}

} // namespace testsupport
