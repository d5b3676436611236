#include "app/AppDelegate.h"

#include "app/BattleStart.h"
#include "app/MemberSelectStart.h"
#include "app/TitleLayer.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/audio/AudioEngine.h"
#include "gacha/GachaPages.h"
#include "main/PageRegistry.h"
#include "main/WindowPresenters.h"
#include "party/PartyPages.h"
#include "social/SocialPages.h"
#include "battle/BattlePages.h"
#include "app/PageCommand.h"
#include "widgets/ErrorRestart.h"
#include "state/GlobalConfig.h"
#include "script/StoryRoutes.h"

#include <ctime>

bool AppDelegate::applicationDidFinishLaunching()
{
    // The shell has already made the window and told the director its size.
    auto& director = engine::Director::shared();
    director.setDesignResolution(960, 640, engine::Director::ResolutionPolicy::FixedHeight);
    director.setDisplayStats(false);
    director.setAnimationInterval(1.0 / 60);
    // Pages below the application layer return to the title after a failed exchange.
    ErrorRestart::setTitleSceneMaker([] { return TitleLayer::scene(); });
    // Tutorials, talks and quest results can come with any reply, not only the home page's.
    installWindowPresenters(*GlobalConfig::sharedObject());
    gacha::install();
    registerPartyPages();
    BattleStart::install();
    MemberSelectStart::install();
    // The story list and the story scenes, reached by page number and by route name.
    StoryRoutes::install();
    // The friends, presents, messages, items, backgrounds and album pages.
    for (auto& [number, maker] : socialPages()) PageRegistry::registerPage(number, std::move(maker));
    // The quest map, and the battle reading the missions of the area chosen there.
    for (auto& [number, maker] : battlePages()) PageRegistry::registerPage(number, std::move(maker));
    installAreaMissionsReader();
    PageCommand::install();
    engine::Scene* first = TitleLayer::scene();
    engine::Rand48::shared().setSeed(static_cast<uint32_t>(std::time(nullptr)));
    director.runWithScene(first);
    return true;
}

void AppDelegate::applicationDidEnterBackground()
{
    auto& director = engine::Director::shared();
    director.pause();
    director.stopAnimation();
    engine::NotificationCenter::shared().post(kBackgroundNotification);
    auto& audio = engine::AudioEngine::shared();
    audio.pauseAllEffects();
    musicWasPlaying_ = audio.isBackgroundMusicPlaying();
    if (musicWasPlaying_) audio.pauseBackgroundMusic();
}

void AppDelegate::applicationWillEnterForeground()
{
    auto& director = engine::Director::shared();
    director.startAnimation();
    director.resume();
    engine::NotificationCenter::shared().post(kForegroundNotification);
    auto& audio = engine::AudioEngine::shared();
    audio.resumeAllEffects();
    if (musicWasPlaying_) audio.resumeBackgroundMusic();
}
