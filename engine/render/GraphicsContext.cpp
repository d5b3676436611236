/*
 * Opens an SDL window with a GL context and tears both down again. Creation runs in a fixed order:
 * video, attributes, window, context, entry points, and availability last. Each failure returns
 * early and drops the half-built object, whose destructor undoes just the steps that were reached.
 */
#include "engine/render/GraphicsContext.h"

#include "engine/render/GL.h"

#include <SDL.h>

#include <cstring>

namespace engine {

namespace {
void fail(std::string* error, const std::string& what)
{
    if (error) *error = what;
}
} // namespace

std::unique_ptr<GraphicsContext> GraphicsContext::create(const GraphicsOptions& options, std::string* error)
{
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<GraphicsContext> context(new GraphicsContext());
    // Ownership is noted only when video is started here, so the destructor leaves a subsystem
    // running that was already up.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            fail(error, std::string("SDL video: ") + SDL_GetError());
            return nullptr;
        }
        context->ownsVideo_ = true;
    }
    // The driver is known only once video is initialised, and the window flags and swap interval
    // below depend on it.
    const char* driver = SDL_GetCurrentVideoDriver();
    context->offscreen_ = driver && std::strcmp(driver, "offscreen") == 0;

    // SDL keeps these attributes globally and reads them when the window and context are created,
    // so they must be set before both. The reset clears leftovers from an earlier context.
    SDL_GL_ResetAttributes();
    if (options.api == GraphicsOptions::Api::GLES2) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    // Clipping nodes draw their rectangles into the stencil buffer.
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.hidden || context->offscreen_) flags |= SDL_WINDOW_HIDDEN;
    else flags |= SDL_WINDOW_SHOWN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;

    context->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.width, options.height, flags);
    if (!context->window_) {
        fail(error, std::string("SDL window: ") + SDL_GetError());
        return nullptr;
    }
    context->glContext_ = SDL_GL_CreateContext(context->window_);
    if (!context->glContext_) {
        fail(error, std::string("GL context: ") + SDL_GetError());
        return nullptr;
    }
    // Loading, the swap interval and GetString below all work on the current context.
    SDL_GL_MakeCurrent(context->window_, static_cast<SDL_GLContext>(context->glContext_));
    std::string missing;
    if (!gl::load(&missing)) {
        fail(error, "GL entry point missing: " + missing);
        return nullptr;
    }
    SDL_GL_SetSwapInterval(options.vsync && !context->offscreen_ ? 1 : 0);
    const auto* name = reinterpret_cast<const char*>(gl::GetString(GL_RENDERER));
    // GetString may return null, from which a std::string must not be built.
    context->rendererName_ = name ? name : "";
    // Comes after every step that can fail, so an unsuccessful create never advances the context
    // generation.
    gl::setAvailable(true);
    return context;
}

GraphicsContext::~GraphicsContext()
{
    if (glContext_) {
        // GL is marked unavailable before the context goes, then the window it was made for, and
        // video last, since both depend on it.
        gl::setAvailable(false);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext_));
    }
    if (window_) SDL_DestroyWindow(window_);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Size GraphicsContext::drawableSize() const
{
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void GraphicsContext::swap()
{
    SDL_GL_SwapWindow(window_);
    // Nothing waits for an offscreen frame, so the software rasteriser would queue frame
    // after frame (memory grows without bound, and frame times hide the real cost): finish
    // each one as a shown window's swap would.
    if (offscreen_) gl::Finish();
}

} // namespace engine
