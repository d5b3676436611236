/*
 * Builds a black scene with two horizontally centred lines of text and hands it to the caller to
 * run.
 */
#include "app/InterimTitleScene.h"

#include "engine/Director.h"
#include "engine/FontCache.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/Scene.h"

engine::Scene* createInterimTitleScene()
{
    engine::Scene* scene = engine::Scene::create();
    engine::Size size = engine::Director::shared().visibleSize();
    scene->addChild(engine::LayerColor::create({0, 0, 0, 255}));
    struct Line {
        const char* text;
        float fontSize;
        float y;
    };
    // y is a share of the visible height: at 640 high, 0.6 gives 384 and 0.3 gives 192.
    for (const Line& line : {Line{"Glimmerdowntale", 64, 0.6f}, Line{"タップしてスタート", 32, 0.3f}}) {
        engine::Label* label = engine::Label::create(line.text, engine::FontCache::kDefaultFont, line.fontSize);
        // A label that cannot be made is left out; the other still appears.
        if (!label) continue;
        label->setAnchorPoint({0.5f, 0.5f});
        label->setPosition({size.width / 2, size.height * line.y});
        scene->addChild(label);
    }
    return scene;
}
