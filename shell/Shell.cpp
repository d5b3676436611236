/*
 * Runs the program from command line to exit status: it brings up SDL, the optional window and
 * renderer and then a story scene or the game, drives frames, and tears everything down again.
 * Each frame has two halves: the director steps the game, then finishFrame handles events, draws,
 * counts and paces. runLoop does the stepping itself, while runScript leaves it to a Driver that
 * calls finishFrame as its hook, so both share the quit flag and the frame limit. context_ and
 * renderer_ stay null without rendering, and the code tests those pointers rather than the option.
 */
#include "shell/Shell.h"
#include "shell/StoryHost.h"

#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/FileUtils.h"
#include "engine/Ref.h"
#include "engine/Settings.h"
#include "engine/audio/AudioEngine.h"
#include "engine/driver/Driver.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "platform/MainThread.h"
#include "platform/SystemOpener.h"
#include "platform/TKSVideoPlayerBridge.h"

#ifdef GDT_HAVE_APP
#include "app/AppDelegate.h"
#include "app/BattleStart.h"
#include "engine/Random.h"
#include "main/MainLayer.h"

#include <random>
#include "platform/GcmTokenBridge.h"
#include "state/GlobalConfig.h"
#endif

#include <SDL.h>
#include <filesystem>

#include <algorithm>
#include <cstdio>

namespace {

constexpr float kStep = 1.0f / 60;

// True for runs that advance by kStep per frame whatever the clock says. Such runs also turn vsync
// off and skip the pacing in finishFrame while the director animates.
bool fixedStep(const ShellOptions& options)
{
    return options.headless || options.noRender;
}

} // namespace

Shell::Shell() = default;

Shell::~Shell()
{
    shutdown();
}

int Shell::run(std::vector<std::string> args)
{
    // Help is answered before settings and options are read, so it works even next to arguments
    // they would reject.
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h") {
            std::printf("Usage: gdt [flags]\n\n%s\n%s", engine::Settings::helpText().c_str(),
                        ShellOptions::helpText().c_str());
            return 0;
        }
    std::string error;
    // Settings has to come first: parse refuses every argument it does not know, so a settings
    // flag still in the list would end the run with status 2.
    if (!engine::Settings::shared().load(args, error) || !options_.parse(args, error)) {
        std::fprintf(stderr, "gdt: %s\n", error.c_str());
        return 2;
    }
    std::string script;
    // The script is read before start, so an unreadable file ends the run before a window opens or
    // the game launches.
    if (!options_.autoplayFile.empty()) {
        bool ok = false;
        script = engine::FileUtils::readFileAt(options_.autoplayFile, &ok);
        if (!ok) {
            std::fprintf(stderr, "gdt: cannot read the script %s\n", options_.autoplayFile.c_str());
            return 2;
        }
    }
    if (!start(error)) {
        std::fprintf(stderr, "gdt: %s\n", error.c_str());
        return 1;
    }
    // Checked once the game has started: it registers its own script commands as it launches.
    std::vector<engine::driver::Command> commands;
    // This pass only finds errors early. The parsed commands are dropped, and runScript hands the
    // source text to the driver again.
    if (!options_.autoplayFile.empty() && !engine::driver::parseScript(script, commands, error)) {
        std::fprintf(stderr, "gdt: %s: %s\n", options_.autoplayFile.c_str(), error.c_str());
        shutdown();
        return 2;
    }
    int status = options_.autoplayFile.empty() ? runLoop() : runScript(script);
    shutdown();
    return status;
}

bool Shell::start(std::string& error)
{
    // The hints must be set before SDL picks its drivers, so this block comes ahead of SDL_Init
    // and the graphics context.
    if (options_.headless) {
        // An environment setting would win over a normal hint.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        // Nothing outside the program may open: no browser or mail program. Movies play inside
        // the (offscreen) window, so headless runs decode them too.
        SystemOpener::setLauncher([](const std::vector<std::string>&) { return false; });
    }
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        error = std::string("SDL: ") + SDL_GetError();
        return false;
    }
    if (!engine::Settings::shared().applyDirectories(error))
        return false;
    auto& director = engine::Director::shared();
    if (!options_.noRender) {
        engine::GraphicsOptions graphics;
        graphics.hidden = options_.headless;
        graphics.vsync = !fixedStep(options_);
        context_ = engine::GraphicsContext::create(graphics, &error);
        if (!context_)
            return false;
        renderer_ = std::make_unique<engine::Renderer>();
        director.setFrameSize(context_->drawableSize());
        input_.followTextFocus();
    }
    if (!options_.storyDir.empty()) {
        // StoryHost reads the design resolution to place its launcher, so it is set before create:
        // 960 x 640 puts the launcher at (480, 320).
        director.setDesignResolution(960, 640);
        // Relative search paths would be taken from the resource root, not the working folder.
        std::string dir = std::filesystem::absolute(options_.storyDir).string();
        StoryHost* host = StoryHost::create(dir, options_.storyScene);
        if (!host) {
            error = "no usable story archive in " + options_.storyDir;
            return false;
        }
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(host);
        director.runWithScene(scene);
        // The first deadline counts from here, so the time spent loading does not look like a late
        // frame.
        nextFrameAt_ = SDL_GetPerformanceCounter();
        return true;
    }
#ifdef GDT_HAVE_APP
    // Set before the launch, so that a token reported during it already has a receiver.
    GcmTokenBridge::setTokenHandler([](const std::string& token) { GlobalConfig::sharedObject()->token = token; });
    app_ = std::make_unique<AppDelegate>();
    if (!app_->applicationDidFinishLaunching()) {
        error = "the game did not start";
        return false;
    }
    // Seeding follows the launch, so numbers drawn while launching do not shift the seeded
    // sequence. The generator is static because the captureless lambda goes on using it after
    // start returns. Both generators take the low 32 bits of the seed: where unsigned long has 64
    // bits, 4294967297 acts like 1.
    if (options_.seeded) {
        engine::Rand48::shared().setSeed(static_cast<uint32_t>(options_.seed));
        static std::mt19937 chances;
        chances.seed(static_cast<uint32_t>(options_.seed));
        engine::setRandom32Source([] { return static_cast<uint32_t>(chances()); });
    }
    if (!options_.battleArea.empty()) {
        // The main scene logs in and brings the content up to date; the battle follows.
        BattleStart::startAfterLogin(options_.battleArea, options_.battleParty);
        director.replaceScene(MainLayer::scene(MainLayer::kFromTitle));
    }
#endif
    nextFrameAt_ = SDL_GetPerformanceCounter();
    return true;
}

void Shell::shutdown()
{
    // run and the destructor both call this. SDL_Quit clears the flag tested here, so the second
    // call returns at once, as does a call when SDL never started.
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return;
    // The order matters: the scenes and the autoreleased objects go while the renderer and context
    // still exist, then the renderer before its context, and SDL itself last.
    engine::Director::shared().end();
    engine::AutoreleasePool::drain();
    engine::AudioEngine::shared().end();
    app_.reset();
    renderer_.reset();
    context_.reset();
    SDL_Quit();
}

void Shell::enterBackground()
{
    // Minimizing a window can report both a lost focus and a minimize. The flag lets the first one
    // through, so the app gets one call for each change of state.
    if (inBackground_)
        return;
    inBackground_ = true;
    // Releases that happen while another window has the focus may not arrive here, so presses in
    // progress are cancelled now.
    input_.cancelAll();
    if (app_)
        app_->applicationDidEnterBackground();
}

void Shell::enterForeground()
{
    if (!inBackground_)
        return;
    inBackground_ = false;
    if (app_)
        app_->applicationWillEnterForeground();
}

void Shell::handleEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            // The loop goes on after a quit, so the rest of the queue is still handled;
            // finishFrame reports the end afterwards.
            quit_ = true;
            continue;
        }
        if (event.type == SDL_APP_WILLENTERBACKGROUND) {
            enterBackground();
            continue;
        }
        if (event.type == SDL_APP_DIDENTERFOREGROUND) {
            enterForeground();
            continue;
        }
        if (event.type == SDL_WINDOWEVENT) {
            switch (event.window.event) {
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
                enterBackground();
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                enterForeground();
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                if (context_)
                    engine::Director::shared().setFrameSize(context_->drawableSize());
                break;
            default:
                break;
            }
            continue;
        }
        if (context_)
            input_.handle(event, context_->window());
    }
    input_.flush();
    if (context_)
        input_.followCaret(context_->window());
}

bool Shell::finishFrame()
{
    handleEvents();
    auto& director = engine::Director::shared();
    // Asked after the events, so a change they made to the animation state already counts in this
    // frame.
    if (!director.isAnimating()) {
        // No frames: platform results (a movie's end) still have to arrive.
        main_thread::pump();
    }
    if (renderer_ && director.isAnimating()) {
        director.drawFrame(*renderer_);
        context_->swap();
    }
    ++frames_;
    // With a limit of 3 the first two calls go on and the third returns false, after its frame was
    // drawn. Frames count even while the director is not animating.
    if (options_.maxFrames > 0 && frames_ >= options_.maxFrames)
        quit_ = true;
    // A fixed-step run normally skips this wait, but when the director is not animating it has to
    // pause here too, or the loop would spin without doing any work.
    if (!fixedStep(options_) || !director.isAnimating()) {
        // Paced to the animation interval when vsync does not already hold the frame back.
        unsigned long long frequency = SDL_GetPerformanceFrequency();
        // The deadline moves on from the previous deadline, not from now, so small delays even
        // out. An interval of 1/60 s at 1,000,000,000 ticks a second adds 16,666,666 ticks.
        nextFrameAt_ += static_cast<unsigned long long>(director.animationInterval() * static_cast<double>(frequency));
        unsigned long long now = SDL_GetPerformanceCounter();
        // Comparing first keeps the unsigned subtractions from wrapping. The delay is cut to whole
        // milliseconds: 5,900,000 ticks left at that frequency wait 5 ms, and the rest carries
        // over through the deadline.
        if (nextFrameAt_ > now)
            SDL_Delay(static_cast<Uint32>((nextFrameAt_ - now) * 1000 / frequency));
        else if (now - nextFrameAt_ > frequency / 4)
            nextFrameAt_ = now;  // far behind (a stall): do not race to catch up
    }
    return !quit_;
}

int Shell::runLoop()
{
    auto& director = engine::Director::shared();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    unsigned long long last = SDL_GetPerformanceCounter();
    do {
        // In a window time follows the clock, so a slow machine drops frames instead of running
        // slow; a stall (a dragged window) counts as a quarter second at most.
        float dt = kStep;
        unsigned long long now = SDL_GetPerformanceCounter();
        // A gap of 50 ms gives a step of 0.05, and a gap of 2 s gives 0.25.
        if (!fixedStep(options_))
            dt = static_cast<float>(std::clamp(static_cast<double>(now - last) / frequency, 0.0, 0.25));
        // Updated even when no step follows, so time spent paused is not handed to the game on
        // resuming.
        last = now;
        if (director.isAnimating())
            director.step(dt);
    } while (finishFrame());
    return 0;
}

bool Shell::writeScreenshot(const std::string& path, std::string& error)
{
    // Draws the scene again because the back buffer's contents are not dependable after a swap,
    // and reads it before the next one. Needs renderer_ and context_; runScript installs this
    // writer only when there is a renderer.
    engine::Director::shared().drawFrame(*renderer_);
    engine::Size pixels = context_->drawableSize();
    engine::RefPtr<engine::Image> image
        = renderer_->readPixels(0, 0, static_cast<int>(pixels.width), static_cast<int>(pixels.height));
    // A failed read and a failed encoding both end as an empty vector, so one test covers them.
    std::vector<uint8_t> png = image ? image->encodePNG() : std::vector<uint8_t>{};
    if (png.empty()) {
        error = "the frame could not be read";
        return false;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    if (!engine::FileUtils::writeFileAtomic(path, bytes, engine::FileUtils::kPublicFileMode)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

int Shell::runScript(const std::string& source)
{
    engine::driver::Driver driver;
    driver.setIdleTimeout(options_.idleTimeout);
    driver.setExpectTimeout(options_.expectTimeout);
    // Gives scripted frames the same events, drawing and limits as runLoop. The callbacks capture
    // this, which is fine because the driver is local and ends before the shell does.
    driver.setFrameHook([this] { return finishFrame(); });
    if (renderer_)
        driver.setScreenshotWriter([this](const std::string& path, std::string& error) { return writeScreenshot(path, error); });
    engine::driver::Driver::Result result = driver.runSource(source);
    if (!result.ok) {
        std::fprintf(stderr, "gdt: %s: %s\n", options_.autoplayFile.c_str(), result.message.c_str());
        return 1;
    }
    // A finished script ends headless runs; in a window the game goes on until it is closed.
    if (result.quit || quit_ || options_.headless || options_.noRender)
        return 0;
    return runLoop();
}
