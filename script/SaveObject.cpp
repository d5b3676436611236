/*
 * Turns a story record into JSON text wrapped in Base64, and back again. Saving builds the text
 * once and uses it for both the readable copy and the save file. Loading runs the same steps
 * backwards and checks the required members before it creates a record, so a caller gets either a
 * filled record or null. The member names in jsonText and loadFromText have to stay in step,
 * because a required name changed on one side makes new saves unloadable.
 */
#include "script/SaveObject.h"

#include "engine/Base64.h"
#include "engine/FileUtils.h"
#include "script/util/TKSutil.h"

#include <rapidjson/document.h>

namespace {

// The view borrows the vector's memory, so the vector must outlive it. A temporary passed within a
// call, as in saveToJson, lasts until that call has returned.
std::string_view bytesOf(const std::vector<uint8_t>& data)
{
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// Copies the characters into the document's allocator, so the value does not depend on the
// lifetime of `value`. The explicit length also keeps any zero characters.
rapidjson::Value text(const std::string& value, rapidjson::Document& document)
{
    return rapidjson::Value(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), document.GetAllocator());
}

// An empty result means that there is no library directory, and saveToJson then leaves the side
// file out.
std::string sidePath(const char* name)
{
    const std::string& library = engine::FileUtils::shared().libraryPath();
    if (library.empty()) return {};
    return library.back() == '/' ? library + name : library + "/" + name;
}

} // namespace

SaveObject* SaveObject::create()
{
    auto* save = engine::makeAutoreleased<SaveObject>();
    // A new record starts with an empty dictionary, so getFlagData gives an object unless
    // setFlagData is later passed null.
    save->flagData_ = engine::Dictionary::create();
    return save;
}

std::string SaveObject::jsonText() const
{
    rapidjson::Document document(rapidjson::kObjectType);
    auto& alloc = document.GetAllocator();
    document.AddMember("sceneId", text(sceneId_, document), alloc);
    document.AddMember("sceneIdx", sceneIdx_, alloc);
    document.AddMember("saveTitle", text(saveTitle_, document), alloc);
    document.AddMember("saveComment", text(saveComment_, document), alloc);
    document.AddMember("saveDate", saveDate_, alloc);
    document.AddMember("preloadScript", text(preloadScript_, document), alloc);
    document.AddMember("lock", lock_, alloc);
    document.AddMember("flag", flag_, alloc);
    // The picture is the one optional member: without one the key is left out, and the loader
    // accepts that.
    if (thumbnail_ && !thumbnail_->empty()) {
        std::vector<uint8_t> png = thumbnail_->encodePNG();
        document.AddMember("thumbnail", text(engine::base64Encode(bytesOf(png)), document), alloc);
    }
    rapidjson::Value flags(rapidjson::kObjectType);
    // "flagData" is added even when there is no dictionary, because the loader rejects a record
    // without that object.
    if (flagData_) TKSutil::dict2json(flagData_.get(), flags, document);
    document.AddMember("flagData", flags, alloc);
    return TKSutil::toJsonText(document, true);
}

bool SaveObject::saveToJson(const std::string& path) const
{
    std::string json = jsonText();
    if (json.empty()) return false;
    // Side files for the host (a save list's picture and a readable copy); the save file
    // itself does not depend on them.
    if (thumbnail_ && !thumbnail_->empty()) {
        std::string thumb = sidePath("thumbnail.png");
        if (!thumb.empty()) engine::FileUtils::writeFileAtomic(thumb, bytesOf(thumbnail_->encodePNG()));
    }
    std::string copy = sidePath("save.json");
    if (!copy.empty()) engine::FileUtils::writeFileAtomic(copy, json);
    // Only this write decides the result; a side file that fails does not turn a good save into a
    // failure.
    return engine::FileUtils::writeFileAtomic(path, engine::base64Encode(json));
}

SaveObject* SaveObject::loadToSaveFile(const std::string& path)
{
    bool ok = false;
    std::string text = engine::FileUtils::readFileAt(path, &ok);
    return ok ? loadFromText(text) : nullptr;
}

SaveObject* SaveObject::loadFromText(std::string_view fileText)
{
    std::optional<std::string> json = engine::base64Decode(fileText);
    if (!json) return nullptr;
    rapidjson::Document d;
    if (!TKSutil::parseJson(*json, d) || !d.IsObject()) return nullptr;
    // The pointers lead into `d`, so they may be used only while it lives and is not changed.
    auto member = [&](const char* key) -> const rapidjson::Value* {
        auto it = d.FindMember(key);
        return it == d.MemberEnd() ? nullptr : &it->value;
    };
    const rapidjson::Value *sceneId = member("sceneId"), *sceneIdx = member("sceneIdx"), *title = member("saveTitle"),
                           *comment = member("saveComment"), *date = member("saveDate"), *preload = member("preloadScript"),
                           *lock = member("lock"), *flag = member("flag"), *flags = member("flagData"),
                           *thumbnail = member("thumbnail");
    // IsInt accepts only numbers that fit 32 bits: a "saveDate" of 2147483648 rejects the whole
    // file, while the int32_t fields written by jsonText always pass.
    if (!sceneId || !sceneId->IsString() || !sceneIdx || !sceneIdx->IsInt() || !title || !title->IsString() || !comment ||
        !comment->IsString() || !date || !date->IsInt() || !preload || !preload->IsString() || !lock || !lock->IsBool() ||
        !flag || !flag->IsInt() || !flags || !flags->IsObject() || (thumbnail && !thumbnail->IsString()))
        return nullptr;
    SaveObject* save = create();
    save->sceneId_ = sceneId->GetString();
    save->sceneIdx_ = sceneIdx->GetInt();
    save->saveTitle_ = title->GetString();
    save->saveComment_ = comment->GetString();
    save->saveDate_ = date->GetInt();
    // Assigning with the length keeps the whole script even if it contains a zero character.
    save->preloadScript_.assign(preload->GetString(), preload->GetStringLength());
    save->lock_ = lock->IsTrue();
    save->flag_ = flag->GetInt();
    save->flagData_ = TKSutil::json2dict(*flags);
    if (thumbnail) {
        std::optional<std::string> png = engine::base64Decode({thumbnail->GetString(), thumbnail->GetStringLength()});
        // A picture that is not valid Base64 does not fail the load; the record simply has no
        // thumbnail.
        if (png) save->thumbnail_ = engine::Image::createWithData(reinterpret_cast<const uint8_t*>(png->data()), png->size());
    }
    return save;
}
