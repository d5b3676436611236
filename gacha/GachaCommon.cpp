/*
 * Helpers that stand in for missing pictures, read a server reply and send the player back to the
 * title through ErrorRestart.
 */
#include "gacha/GachaCommon.h"

#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "widgets/ErrorRestart.h"
#include "net/GdtHttpRequest.h"
#include "records/GDTUtil.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

using namespace engine;

namespace gacha {

// The blank frame may itself be missing from the cache; an empty sprite is then returned, so
// callers can position the result unchecked.
Sprite* frameOrBlank(const std::string& name)
{
    if (Sprite* sprite = Sprite::createWithSpriteFrameName(name)) return sprite;
    if (Sprite* blank = Sprite::createWithSpriteFrameName("blank.png")) return blank;
    return Sprite::create();
}

Sprite* downloadedPicture(const std::string& file)
{
    const std::string path = file.empty() ? std::string() : GDTUtil::path(file);
    return path.empty() ? nullptr : Sprite::create(path);
}

bool takeReply(Ref* page, Ref* notification, ApiReply& reply, const char* failureKey)
{
    // The observer goes before the reply is read, so the page no longer hears later request
    // notifications.
    NotificationCenter::shared().removeObserver(page, GdtHttpRequest::kNotification);
    reply = ApiReply::read(notification, failureKey);
    if (reply.ok()) return true;
    showErrorRestart(reply.message);
    return false;
}

void showErrorRestart(const std::string& text)
{
    GDTAlert::show("エラー", text, "", "OK", Node::create(), [](Ref*) { ErrorRestart::run(); });
}

void restartForDownload()
{
    GlobalConfig& config = *GlobalConfig::sharedObject();
    config.catalogVersion = 0;
    // Saved before the alert opens, so the reset holds even if the player quits without pressing
    // the button.
    config.saveObject();
    GDTAlert::show("確認", "更新されたデータがあります\n新しいデータをダウンロードをします", "", "ＯＫ", Node::create(),
                   [](Ref*) { ErrorRestart::run(); });
}

} // namespace gacha
