/*
 * Turns a quest area id and a party number into a running battle scene. Control passes from start,
 * which checks the party and clears the old support member, either straight to runBattle or
 * through SupportFetch, which reaches runBattle when the server's reply arrives. GlobalConfig
 * carries the party, the story block and the support member, while the scene also receives the
 * party and area in a dictionary. install connects the scene routes and the driver command to
 * these functions, and startAfterLogin delays start until MainLayer::kUpdateUserComplete is
 * posted.
 */
#include "app/BattleStart.h"

#include "app/TitleLayer.h"
#include "battle/BattleArea.h"
#include "battle/BattleLayer.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/SceneRoutes.h"
#include "engine/Settings.h"
#include "engine/driver/Script.h"
#include "engine/transitions/TransitionCrossFade.h"
#include "main/MainLayer.h"
#include "net/ApiReply.h"
#include "net/GdtHttpRequest.h"
#include "records/ArrayRead.h"
#include "state/GlobalConfig.h"

#include <charconv>
#include <cstdio>

using namespace engine;

namespace {

// Writes GlobalConfig before BattleLayer::scene is called, so anything reading it while the scene
// is built sees this battle's values. partyIdx must already be checked, because the cast would
// turn a negative number into a huge one.
void runBattle(const std::string& areaId, int partyIdx)
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    config->partyIdx = static_cast<uint32_t>(partyIdx);
    config->storyBlock = BattleArea::fromMap(areaId);
    RefPtr<Dictionary> params(Dictionary::create());
    params->setInt("partyIdx", partyIdx);
    params->setString("areaId", areaId);
    Director::shared().replaceScene(TransitionCrossFade::create(0.5f, BattleLayer::scene(params.get())));
}

// Asks for the support list, keeps the wanted member, then starts the battle.
class SupportFetch : public Node {
public:
    static void run(const std::string& areaId, int partyIdx, int memberId)
    {
        Scene* scene = Director::shared().runningScene();
        // Without a running scene nothing could hold the fetch node, so the battle starts without
        // a support member.
        if (!scene) return runBattle(areaId, partyIdx);
        auto* fetch = makeAutoreleased<SupportFetch>();
        fetch->areaId_ = areaId;
        fetch->partyIdx_ = partyIdx;
        fetch->memberId_ = memberId;
        scene->addChild(fetch);
        RefPtr<Dictionary> command(Dictionary::create());
        command->setString("mode", "extraMember");
        command->setString("userId", GlobalConfig::sharedObject()->userId);
        // The observer captures a raw pointer and is added before the post, so even an immediate
        // reply finds it.
        NotificationCenter::shared().addObserver(fetch, [fetch](Ref* reply) { fetch->arrived(reply); },
                                                 GdtHttpRequest::kNotification);
        GdtHttpRequest::post(fetch, Settings::shared().apiUrl, command.get());
    }

    // Covers a node destroyed before its reply came; the observer would otherwise call into freed
    // memory.
    ~SupportFetch() override { NotificationCenter::shared().removeObserver(this, GdtHttpRequest::kNotification); }

private:
    void arrived(Ref* result)
    {
        NotificationCenter::shared().removeObserver(this, GdtHttpRequest::kNotification);
        // removeFromParent below can release the scene's reference, and areaId_ and partyIdx_ are
        // still needed after it.
        RefPtr<SupportFetch> hold(this);
        GlobalConfig* config = GlobalConfig::sharedObject();
        config->setExtraMember(nullptr);
        // A refused or failed list only means the battle goes without the support member.
        Array* members = ApiReply::read(result).list("member");
        for (size_t i = 0; i < members->count(); ++i) {
            RefPtr<Member> member(Member::load(members->at<Array>(i)));
            // A row is passed over when it does not load, has another id or yields no getAvator();
            // the first full match wins.
            if (member && member->memberId == memberId_ && member->getAvator()) {
                config->setExtraMember(member.get());
                break;
            }
        }
        removeFromParent();
        runBattle(areaId_, partyIdx_);
    }

    std::string areaId_;
    int partyIdx_ = 0;
    int memberId_ = 0;
};

// Succeeds only when the whole text is a decimal number within int range: "12" gives 12 and "-1"
// gives -1, while "12x" stops at the x and an empty text has no digits, so both fail.
bool toInt(const std::string& text, int& value)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

namespace BattleStart {

void install()
{
    SceneRoutes::registerRoute(SceneRoutes::kTitle, [](Dictionary*) { return TitleLayer::scene(); });
    SceneRoutes::registerRoute(SceneRoutes::kMain, [](Dictionary* params) {
        return MainLayer::scene(params ? params->getInt("page", MainLayer::kPageHome) : MainLayer::kPageHome);
    });
    SceneRoutes::registerRoute(SceneRoutes::kBattle, [](Dictionary* params) { return BattleLayer::scene(params); });
    driver::registerGameCommand("battle", [](const std::vector<std::string>& words, std::string& failure) {
        int party = 0, support = 0;
        // For example "battle 12 1 305" means area "12", party 1 and support member 305. Without
        // the third word support stays 0, which start takes as no support member.
        if (words.size() < 2 || words.size() > 3 || !toInt(words[1], party) || (words.size() == 3 && !toInt(words[2], support))) {
            failure = "battle expects AREA PARTY [SUPPORT]";
            return false;
        }
        return start(words[0], party, support, failure);
    });
}

// With a support member, true only means that the request is under way; the scene changes after
// the reply.
bool start(const std::string& areaId, int partyIdx, int supportMemberId, std::string& failure)
{
    if (partyIdx < 0 || partyIdx > 2) {
        failure = "the party number is 0, 1 or 2";
        return false;
    }
    // runBattle does not touch the support member, so one left from an earlier battle would
    // otherwise join this one.
    GlobalConfig::sharedObject()->setExtraMember(nullptr);
    if (supportMemberId > 0)
        SupportFetch::run(areaId, partyIdx, supportMemberId);
    else
        runBattle(areaId, partyIdx);
    return true;
}

void startAfterLogin(const std::string& areaId, int partyIdx)
{
    static RefPtr<Node> watcher;
    watcher = Node::create();
    NotificationCenter::shared().addObserver(watcher.get(), [areaId, partyIdx](Ref*) {
        // Removing the observer makes this fire once; later user updates must not start the battle
        // again.
        NotificationCenter::shared().removeObserver(watcher.get(), MainLayer::kUpdateUserComplete);
        std::string failure;
        // mainParty is read when the notification arrives, not when startAfterLogin is called, so
        // a value changed in between counts.
        if (!start(areaId, partyIdx < 0 ? GlobalConfig::sharedObject()->mainParty : partyIdx, 0, failure))
            std::fprintf(stderr, "gdt: --battle %s: %s\n", areaId.c_str(), failure.c_str());
    }, MainLayer::kUpdateUserComplete);
}

} // namespace BattleStart
