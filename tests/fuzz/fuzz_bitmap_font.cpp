// Bitmap-font descriptors (with one valid page beside them), then a label laid out with the font.
#include "engine/LabelBMFont.h"
#include "engine/Ref.h"
#include "tests/fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string page = fuzz::writeScratch("page.png", fuzz::tinyPng());
    const std::string path = fuzz::writeScratch("font.fnt", fuzz::text(data, size));
    if (engine::LabelBMFont* label = engine::LabelBMFont::create("Ab 12\n点", path, engine::TextHAlignment::Center)) {
        label->setString("xyz\n\n0");
        label->setAlignment(engine::TextHAlignment::Right);
    }
    // The descriptor is read again next time; the page picture stays cached.
    engine::BitmapFont::purgeCache();
    engine::AutoreleasePool::drain();
    return 0;
}
