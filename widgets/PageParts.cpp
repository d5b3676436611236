#include "widgets/PageParts.h"

#include "engine/FileUtils.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/actions/FadeActions.h"
#include "engine/actions/SequenceActions.h"
#include "records/GDTUtil.h"

using namespace engine;

namespace PageParts {

Sprite* frame(const std::string& name)
{
    if (Sprite* sprite = Sprite::createWithSpriteFrameName(name)) return sprite;
    return Sprite::create();
}

Sprite* picture(const std::string& name)
{
    if (SpriteFrameCache::shared().hasSpriteFrame(name)) return Sprite::createWithSpriteFrameName(name);
    if (!FileUtils::shared().fullPathForFilename(name).empty())
        if (Sprite* sprite = Sprite::create(name)) return sprite;
    return downloaded(name);
}

Sprite* downloaded(const std::string& name)
{
    const std::string path = GDTUtil::path(name);
    return path.empty() ? nullptr : Sprite::create(path);
}

Label* label(const std::string& text, float size, Size area, TextHAlignment alignment)
{
    Label* label = Label::create(text, kFont, size, area, alignment, TextVAlignment::Center);
    if (label) label->setColor(Color3B::black());
    return label;
}

bool isPlainName(std::string_view name)
{
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '.';
        if (!plain) return false;
    }
    return true;
}

void fadeIn(Node* row, float delay)
{
    row->setOpacity(0);
    row->runAction(Sequence::create({DelayTime::create(delay), FadeIn::create(0.2f)}));
}

} // namespace PageParts
