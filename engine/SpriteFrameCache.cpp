/*
 * Turns atlas property lists into named frames and hands them out from one shared cache. Loading
 * resolves the path to a key, reads the list, finds the texture and then builds the frames; a
 * failure at one of these steps leaves the atlas unmarked, so a later call tries again. Two maps
 * share the state: one holds the frames by name, the other records which frames each atlas
 * brought. The second decides whether an atlas counts as loaded and what unloading it takes away.
 */
#include "engine/SpriteFrameCache.h"

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/FileUtils.h"
#include "engine/Plist.h"
#include "engine/SpriteFrame.h"
#include "engine/TextureCache.h"
#include "engine/Value.h"
#include "engine/render/Texture.h"

#include <cstdlib>
#include <vector>

namespace engine {

namespace {

// Numbers out of "{{x,y},{w,h}}" or "{x,y}", in order.
std::vector<float> numbersIn(const std::string& text)
{
    // Braces and commas are skipped rather than checked, so "{{2,3},{10,20}}" gives 2, 3, 10, 20
    // and nesting makes no difference.
    std::vector<float> out;
    const char* p = text.c_str();
    while (*p) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.') {
            char* end = nullptr;
            float value = std::strtof(p, &end);
            // A lone sign or dot starts like a number but converts to nothing; stepping over it
            // keeps the loop from standing still.
            if (end == p) {
                ++p;
                continue;
            }
            out.push_back(value);
            p = end;
        } else {
            ++p;
        }
    }
    return out;
}

Rect rectFrom(const std::string& text)
{
    auto n = numbersIn(text);
    // Too few numbers give an empty rectangle, which addFrames() then skips because it has no
    // size.
    return n.size() >= 4 ? Rect(n[0], n[1], n[2], n[3]) : Rect();
}

Vec2 pointFrom(const std::string& text)
{
    auto n = numbersIn(text);
    return n.size() >= 2 ? Vec2(n[0], n[1]) : Vec2();
}

Size sizeFrom(const std::string& text)
{
    auto n = numbersIn(text);
    return n.size() >= 2 ? Size(n[0], n[1]) : Size();
}

std::string directoryOf(const std::string& path)
{
    auto slash = path.rfind('/');
    // Keeps the slash so a file name can be appended directly: "ui/menu.plist" gives "ui/", and a
    // bare name gives an empty string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

SpriteFrameCache& SpriteFrameCache::shared()
{
    static SpriteFrameCache cache;
    return cache;
}

std::string SpriteFrameCache::keyFor(const std::string& plist) const
{
    std::string path = FileUtils::shared().fullPathForFilename(plist);
    // A file that is not found keeps the name it was given, so frames can still be filed and
    // looked up under that name.
    return path.empty() ? plist : path;
}

bool SpriteFrameCache::isLoaded(const std::string& plist) const { return framesOfFile_.count(keyFor(plist)) > 0; }

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist)
{
    std::string key = keyFor(plist);
    // Checked before reading, so a repeated load keeps the present frames and does no file work.
    if (framesOfFile_.count(key)) return true;
    RefPtr<Dictionary> root = loadPlistDictionary(key);
    if (!root) return false;

    std::string textureName;
    if (Dictionary* meta = root->getDictionary("metadata")) {
        textureName = meta->getString("textureFileName");
        if (textureName.empty()) textureName = meta->getString("realTextureFileName");
    }
    if (textureName.empty()) {
        auto dot = key.rfind('.');
        // "/data/menu.plist" becomes "/data/menu.png" and then "menu.png"; the folder is cut off
        // because directoryOf(key) is put back in front below.
        textureName = (dot == std::string::npos ? key : key.substr(0, dot)) + ".png";
        auto slash = textureName.rfind('/');
        if (slash != std::string::npos) textureName = textureName.substr(slash + 1);
    }
    Texture* texture = nullptr;
    // A texture named inside the atlas lives beside it; only a plain name may fall back to the
    // search paths, so a downloaded atlas cannot point outside its folder.
    if (FileUtils::isConfinedRelativePath(textureName))
        texture = TextureCache::shared().addImage(directoryOf(key) + textureName);
    if (!texture && textureName.find('/') == std::string::npos) texture = TextureCache::shared().addImage(textureName);
    if (!texture) return false;
    return addFrames(key, *root, texture);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture* texture)
{
    if (!texture) return false;
    std::string key = keyFor(plist);
    if (framesOfFile_.count(key)) return true;
    RefPtr<Dictionary> root = loadPlistDictionary(key);
    return root && addFrames(key, *root, texture);
}

bool SpriteFrameCache::addFrames(const std::string& key, const Dictionary& root, Texture* texture)
{
    Dictionary* frames = root.getDictionary("frames");
    if (!frames) return false;
    int format = 0;
    if (Dictionary* meta = root.getDictionary("metadata")) format = meta->getInt("format");
    // Refused before framesOfFile_ gets its entry, so an unsupported atlas does not count as
    // loaded.
    if (format < 0 || format > 3) return false;

    // Creates the entry even if no frame below proves usable; the atlas then counts as loaded with
    // nothing in it.
    auto& names = framesOfFile_[key];
    for (const auto& [name, value] : *frames) {
        auto* d = dynamic_cast<Dictionary*>(value.get());
        if (!d) continue;
        Rect rect;
        Vec2 offset;
        Size original;
        bool rotated = false;
        std::vector<std::string> aliases;
        if (format == 0) {
            rect = Rect(float(d->getNumber("x")), float(d->getNumber("y")), float(d->getNumber("width")),
                        float(d->getNumber("height")));
            offset = Vec2(float(d->getNumber("offsetX")), float(d->getNumber("offsetY")));
            // The sign of a format 0 original size is dropped, and a zero side makes
            // SpriteFrame::create() fall back to the rectangle's size.
            original = Size(std::abs(float(d->getNumber("originalWidth"))),
                            std::abs(float(d->getNumber("originalHeight"))));
        } else if (d->has("frame")) {
            // Format 1 and 2 keys; some writers label them format 3, so the keys decide.
            rect = rectFrom(d->getString("frame"));
            offset = pointFrom(d->getString("offset"));
            original = sizeFrom(d->getString("sourceSize"));
            // Format 1 frames are taken as upright even if the key is present.
            rotated = format >= 2 && d->getBool("rotated");
        } else {
            rect = rectFrom(d->getString("textureRect"));
            offset = pointFrom(d->getString("spriteOffset"));
            original = sizeFrom(d->getString("spriteSourceSize"));
            rotated = d->getBool("textureRotated");
            if (Array* list = d->getArray("aliases"))
                for (const auto& alias : *list)
                    if (auto* text = dynamic_cast<String*>(alias.get())) aliases.push_back(text->value());
        }
        if (rect.size.width <= 0 || rect.size.height <= 0) continue;
        SpriteFrame* frame = SpriteFrame::create(texture, rect, rotated, offset, original);
        frame->setName(name);
        // A name already in use now leads to this frame; frames_ holds the reference, while names
        // only notes which atlas brought it.
        frames_[name] = frame;
        names[name] = frame;
        // An alias is another key for the same frame object, whose own name() stays the main one.
        for (const auto& alias : aliases) {
            frames_[alias] = frame;
            names[alias] = frame;
        }
    }
    return true;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name)
{
    if (!frame || name.empty()) return;
    // A frame that already has a name keeps it and is merely reachable under this one too. No
    // atlas entry is made, so isLoaded() is unaffected.
    if (frame->name().empty()) frame->setName(name);
    frames_[name] = frame;
}

SpriteFrame* SpriteFrameCache::spriteFrameByName(const std::string& name) const
{
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second.get();
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist)
{
    auto it = framesOfFile_.find(keyFor(plist));
    if (it == framesOfFile_.end()) return;
    for (const auto& [name, frame] : it->second) {
        auto current = frames_.find(name);
        // The pointers are compared because a later atlas or addSpriteFrame() may have put another
        // frame under this name, and that one must stay.
        if (current != frames_.end() && current->second.get() == frame) frames_.erase(current);
    }
    framesOfFile_.erase(it);
}

// The atlas still counts as loaded afterwards, so loading it again does not bring this frame back
// until removeSpriteFramesFromFile() has been called.
void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) { frames_.erase(name); }

void SpriteFrameCache::removeAllSpriteFrames()
{
    frames_.clear();
    framesOfFile_.clear();
}

} // namespace engine
