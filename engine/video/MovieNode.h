#pragma once

#include "engine/IdlingResources.h"
#include "engine/Layer.h"

#include <functional>
#include <string>

struct mpv_handle;
struct mpv_render_context;

namespace engine {

class Sprite;
class Texture;

// A movie played inside the game window: libmpv decodes it and, with GL, draws each new frame
// into a texture the node shows over its area (letterboxed); without GL it still decodes and
// counts frames. Its sound goes to the audio device. A tap ends it. The end handler runs once
// for every way a movie ends: its last frame, a decoding error, a tap, `stop`, or the node
// leaving the scene (the window closing).
class MovieNode : public Layer {
public:
    enum class End { Finished, Failed, Skipped };
    using EndHandler = std::function<void(End)>;

    // None when the player cannot start; the file itself is checked while it plays.
    static MovieNode* create(const std::string& path, Size area);
    MovieNode();
    ~MovieNode() override;

    void setEndHandler(EndHandler handler) { onEnd_ = std::move(handler); }
    void stop() { finish(End::Skipped); }
    bool hasEnded() const { return ended_; }
    // Frames drawn into the picture (with GL) or decoded (without).
    long framesShown() const { return frames_; }
    bool drawsPictures() const { return render_ != nullptr; }
    Sprite* picture() const { return picture_; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    bool touchBegan(Touch* touch) override;
    std::string kindName() const override { return "MovieNode"; }

private:
    bool init(const std::string& path, Size area);
    bool initPictures(Size area);
    void renderFrame();
    void finish(End how);
    void closePlayer();

    mpv_handle* mpv_ = nullptr;
    mpv_render_context* render_ = nullptr;
    RefPtr<Texture> texture_;
    unsigned framebuffer_ = 0;
    unsigned contextGeneration_ = 0;
    Sprite* picture_ = nullptr;
    std::string path_;
    EndHandler onEnd_;
    long frames_ = 0;
    // Play scripts wait for the movie's end as for any real-time work.
    IdlingResources::Busy playing_;
    bool started_ = false;
    bool ended_ = false;
};

} // namespace engine
