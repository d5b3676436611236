#pragma once

#include "engine/render/GraphicsContext.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A hidden window with a GL context and a renderer whose design size equals its pixels, so
// design units and pixels match in assertions.
class RenderFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 64;

    void SetUp() override
    {
        engine::GraphicsOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.hidden = true;
        options.resizable = false;
        std::string error;
        context_ = engine::GraphicsContext::create(options, &error);
        ASSERT_TRUE(context_) << error;
        renderer_ = std::make_unique<engine::Renderer>();
    }

    void TearDown() override;

    void beginFrame(engine::Color4F clear = {0, 0, 0, 1})
    {
        renderer_->beginFrame(context_->drawableSize(), {float(kWidth), float(kHeight)}, clear);
    }
    // Ends the frame and reads the window back, rows top-down.
    engine::Image* endFrame()
    {
        renderer_->endFrame();
        return renderer_->readPixels(0, 0, kWidth, kHeight);
    }
    // Pixel at design coordinates (x, y from the bottom).
    static uint32_t at(const engine::Image* image, int x, int y) { return image->rgbaAt(x, image->height() - 1 - y); }

    std::unique_ptr<engine::GraphicsContext> context_;
    std::unique_ptr<engine::Renderer> renderer_;
};

// A fresh directory for files a test writes (pictures, atlases, programs); removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

// Solid-colour or patterned PNG written with the engine's own encoder.
void writePng(const std::string& path, int width, int height, uint32_t (*pixel)(int x, int y));

// Colour as text, for readable failures.
std::string hex(uint32_t rgba);
