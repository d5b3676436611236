/*
 * Plays a movie through libmpv inside the scene. init creates the player and, where GL works, a
 * render context with a texture and framebuffer; onEnter loads the file; update then draws a new
 * frame if there is one and reads player events until the file ends. Ends by tap, removal, error
 * or last frame meet in finish, which lets the first one win and calls the handler. The GL objects
 * are tied to the context generation they were made under, so drawing and freeing compare
 * generations first.
 */
#include "engine/video/MovieNode.h"

#include "engine/FileUtils.h"
#include "engine/Sprite.h"
#include "engine/audio/AudioEngine.h"
#include "engine/render/GL.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

#include <SDL.h>
#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <climits>

namespace engine {
namespace {

// Above every dialog: a movie takes every tap while it plays.
constexpr int kTouchPriority = INT_MIN / 2;

void* procAddress(void*, const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

void setOption(mpv_handle* mpv, const char* name, const char* value)
{
    mpv_set_option_string(mpv, name, value);
}

} // namespace

// A node whose init failed is left to the autorelease pool; closePlayer in its destructor copes
// with handles that are already cleared.
MovieNode* MovieNode::create(const std::string& path, Size area)
{
    auto* node = makeAutoreleased<MovieNode>();
    return node->init(path, area) ? node : nullptr;
}

MovieNode::MovieNode()
{
    setTouchMode(TouchMode::OneByOne);
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
}

MovieNode::~MovieNode()
{
    closePlayer();
}

bool MovieNode::init(const std::string& path, Size area)
{
    path_ = path;
    setContentSize(area);
    // Options go in between mpv_create and mpv_initialize, since some, such as config, have no
    // effect once the player is initialised.
    mpv_ = mpv_create();
    if (!mpv_) return false;
    // A plain player of one local file: no configuration, scripts, keys, window or terminal.
    setOption(mpv_, "config", "no");
    setOption(mpv_, "terminal", "no");
    setOption(mpv_, "msg-level", "all=no");
    setOption(mpv_, "input-default-bindings", "no");
    setOption(mpv_, "input-vo-keyboard", "no");
    setOption(mpv_, "osc", "no");
    setOption(mpv_, "load-scripts", "no");
    setOption(mpv_, "ytdl", "no");
    setOption(mpv_, "load-unsafe-playlists", "no");
    setOption(mpv_, "audio-display", "no");
    setOption(mpv_, "hwdec", "no");
    setOption(mpv_, "gpu-hwdec-interop", "no");
    setOption(mpv_, "keep-open", "no");
    // With no file loaded yet the player must stay alive, as loadfile is sent only in onEnter.
    setOption(mpv_, "idle", "yes");
    // The sound goes where the game's sound goes; a silent game plays a silent movie.
    std::string driver = AudioEngine::shared().driverName();
    // The || binds tighter than the ?:, so both an empty name and "dummy" give the null output.
    // Otherwise mpv tries the listed outputs from left to right.
    setOption(mpv_, "ao", driver.empty() || driver == "dummy" ? "null" : "sdl,pulse,alsa,null");
    bool pictures = gl::available() && Renderer::active();
    setOption(mpv_, "vo", pictures ? "libmpv" : "null");
    if (mpv_initialize(mpv_) < 0) {
        closePlayer();
        return false;
    }
    if (pictures && !initPictures(area)) {
        closePlayer();
        return false;
    }
    return true;
}

bool MovieNode::initPictures(Size area)
{
    mpv_opengl_init_params gl{procAddress, nullptr};
    int advanced = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
                                 {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                 {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&render_, mpv_, params) < 0) {
        render_ = nullptr;
        return false;
    }
    int w = static_cast<int>(area.width), h = static_cast<int>(area.height);
    texture_ = Texture::createEmpty(w, h);
    if (!texture_ || !texture_->glName()) return false;
    contextGeneration_ = gl::contextGeneration();
    gl::GenFramebuffers(1, &framebuffer_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_->glName(), 0);
    bool complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::ClearColor(0, 0, 0, 1);
    gl::Clear(GL_COLOR_BUFFER_BIT);
    // The renderer's framebuffer is bound again before the completeness result is acted on, so a
    // failed setup does not leave drawing aimed at this one.
    gl::BindFramebuffer(GL_FRAMEBUFFER, Renderer::active()->currentFramebuffer());
    if (!complete) return false;
    picture_ = Sprite::createWithTexture(texture_.get());
    picture_->setAnchorPoint({0, 0});
    addChild(picture_);
    return true;
}

void MovieNode::onEnter()
{
    Layer::onEnter();
    setTouchEnabled(true);
    scheduleUpdate();
    // Entering a second time does not load the file again.
    if (started_ || !mpv_) return;
    started_ = true;
    playing_ = IdlingResources::busy("movie " + path_);
    const char* command[] = {"loadfile", path_.c_str(), nullptr};
    if (mpv_command(mpv_, command) < 0) finish(End::Failed);
}

void MovieNode::onExit()
{
    // Taken off the screen (the scene or the window goes): the movie ends here.
    finish(End::Skipped);
    setTouchEnabled(false);
    Layer::onExit();
}

bool MovieNode::touchBegan(Touch*)
{
    finish(End::Skipped);
    return true;
}

void MovieNode::update(float)
{
    if (ended_ || !mpv_) return;
    renderFrame();
    // A zero timeout keeps mpv_wait_event from blocking the game; at most 64 events are taken per
    // update and the rest wait for the next one.
    for (int i = 0; i < 64; ++i) {
        mpv_event* event = mpv_wait_event(mpv_, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        if (event->event_id == MPV_EVENT_END_FILE) {
            auto* end = static_cast<mpv_event_end_file*>(event->data);
            // The stop command in finish also ends the file, but ended_ is set by then and update
            // returns before reading events.
            finish(end && end->reason == MPV_END_FILE_REASON_EOF ? End::Finished : End::Failed);
            return;
        }
    }
    if (!render_) {
        int64_t frame = 0;
        // Frame numbers start at 0, so number 41 means 42 frames. The estimate may go back, hence
        // the count is raised and never lowered.
        if (mpv_get_property(mpv_, "estimated-frame-number", MPV_FORMAT_INT64, &frame) >= 0 && frame + 1 > frames_) frames_ = long(frame + 1);
    }
}

void MovieNode::renderFrame()
{
    if (!render_ || !(mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME)) return;
    Renderer* renderer = Renderer::active();
    if (!renderer || contextGeneration_ != gl::contextGeneration()) return;
    int w = texture_->pixelWidth(), h = texture_->pixelHeight();
    // Through the renderer's target stack, so its own framebuffer, viewport and blending come back.
    renderer->pushTarget(framebuffer_, Size(float(w), float(h)), Size(float(w), float(h)));
    renderer->flush();
    mpv_opengl_fbo fbo{static_cast<int>(framebuffer_), w, h, 0};
    int flip = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo}, {MPV_RENDER_PARAM_FLIP_Y, &flip}, {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(render_, params);
    // What the player leaves behind that the renderer does not set again for each batch.
    gl::UseProgram(0);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (unsigned a = 3; a < 8; ++a) gl::DisableVertexAttribArray(a);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl::Disable(GL_SCISSOR_TEST);
    gl::Disable(GL_DITHER);
    renderer->popTarget();
    ++frames_;
}

void MovieNode::finish(End how)
{
    if (ended_) return;
    // Set before the handler runs, so that a call to stop or an onExit caused by the handler
    // returns at once.
    ended_ = true;
    playing_.release();
    // The handler may remove the node from its parent; this reference holds it until finish
    // returns.
    RefPtr<MovieNode> keep(this);
    unscheduleUpdate();
    if (mpv_) {
        const char* command[] = {"stop", nullptr};
        mpv_command(mpv_, command);
    }
    // Moved out first, so whatever the handler captured is released when finish returns, not when
    // the node dies.
    EndHandler handler = std::move(onEnd_);
    onEnd_ = nullptr;
    if (handler) handler(how);
}

void MovieNode::closePlayer()
{
    if (render_) {
        // The render context frees GL objects: only under the context that made them.
        if (contextGeneration_ == gl::contextGeneration() && gl::available()) mpv_render_context_free(render_);
        render_ = nullptr;
    }
    if (framebuffer_ && contextGeneration_ == gl::contextGeneration() && gl::available()) gl::DeleteFramebuffers(1, &framebuffer_);
    framebuffer_ = 0;
    // The order matters: libmpv wants a render context freed before the player it belongs to.
    if (mpv_) mpv_terminate_destroy(mpv_);
    mpv_ = nullptr;
}

} // namespace engine
