#pragma once

#include "engine/render/GraphicsContext.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "tests/support/HiddenWindow.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

// A hidden window with a GL context and a renderer whose design size equals its pixels, so
// design units and pixels match in assertions.
class RenderFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 64;

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(window_.open(kWidth, kHeight, &error)) << error;
        context_ = &window_.context();
        renderer_ = &window_.renderer();
    }

    void TearDown() override;

    void beginFrame(engine::Color4F clear = {0, 0, 0, 1}) { window_.beginFrame(clear); }
    // Ends the frame and reads the window back, rows top-down.
    engine::Image* endFrame()
    {
        renderer_->endFrame();
        return renderer_->readPixels(0, 0, kWidth, kHeight);
    }
    // Pixel at design coordinates (x, y from the bottom).
    static uint32_t at(const engine::Image* image, int x, int y) { return image->rgbaAt(x, image->height() - 1 - y); }

    testsupport::HiddenWindow window_;
    engine::GraphicsContext* context_ = nullptr;
    engine::Renderer* renderer_ = nullptr;
};

// A fresh directory for files a test writes (pictures, atlases, programs); removed afterwards.
using testsupport::TempDir;

// Solid-colour or patterned PNG written with the engine's own encoder.
void writePng(const std::string& path, int width, int height, uint32_t (*pixel)(int x, int y));

// Colour as text, for readable failures.
std::string hex(uint32_t rgba);
