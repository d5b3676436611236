#include "gacha/GachaCommon.h"

#include "engine/Array.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Value.h"
#include "widgets/ErrorRestart.h"
#include "net/GdtHttpRequest.h"
#include "records/GDTUtil.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "widgets/ServerText.h"

using namespace engine;

namespace gacha {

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

void readReply(Ref* notification, const char* failureKey, Reply& out)
{
    out.ok = false;
    auto* reply = dynamic_cast<Array*>(notification);
    auto* transferred = reply ? reply->at<Boolean>(0) : nullptr;
    auto* text = reply ? reply->at<String>(1) : nullptr;
    if (!transferred || !transferred->value()) {
        out.error = text ? text->value() : GdtHttpRequest::kNetworkError;
        return;
    }
    if (!TKSutil::parseJson(text ? text->value() : std::string(), out.doc) || !out.doc.IsObject()) {
        out.error = GdtHttpRequest::kNetworkError;
        return;
    }
    auto success = out.doc.FindMember("success");
    if (success != out.doc.MemberEnd() && success->value.IsTrue()) {
        out.ok = true;
        return;
    }
    for (const char* key : {failureKey, "error"}) {
        auto found = out.doc.FindMember(key);
        if (found != out.doc.MemberEnd() && found->value.IsString()) {
            out.error = limitServerText(found->value.GetString());
            return;
        }
    }
    out.error = GdtHttpRequest::kNetworkError;
}

void showErrorRestart(const std::string& text)
{
    GDTAlert::show("エラー", text, "", "OK", Node::create(), [](Ref*) { ErrorRestart::run(); });
}

void restartForDownload()
{
    GlobalConfig& config = *GlobalConfig::sharedObject();
    config.catalogVersion = 0;
    config.saveObject();
    GDTAlert::show("確認", "更新されたデータがあります\n新しいデータをダウンロードをします", "", "ＯＫ", Node::create(),
                   [](Ref*) { ErrorRestart::run(); });
}

} // namespace gacha
