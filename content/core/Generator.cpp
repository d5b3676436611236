#include "content/core/Generator.h"

#include "content/core/AtlasPacker.h"
#include "content/core/BitmapFont.h"
#include "content/core/ContentError.h"
#include "content/core/FixedTexts.h"
#include "content/core/FramePainter.h"
#include "content/core/ImageCodec.h"
#include "content/core/SafeName.h"
#include "content/core/TextPainter.h"
#include "content/core/VersionFile.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace content {

namespace {

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool endsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string setPath(const std::string& name, const std::string& set = kMainSet)
{
    return std::string(kServeRoot) + set + "/" + name;
}

std::string appPath(const std::string& name)
{
    return kAppRoot + name;
}

Rgba colorFromName(const std::string& name, int salt)
{
    uint32_t h = nameHash(name) + static_cast<uint32_t>(salt) * 2654435761u;
    auto channel = [&](int shift) { return static_cast<uint8_t>(60 + ((h >> shift) & 0xff) * 160 / 255); };
    return {channel(0), channel(8), channel(16), 255};
}

// The effects the battle, bouts and buffs play by name; the GDT set and the application both get them.
const char* const kFixedEffects[] = {"EF_energy_tame", "EF_power_up", "EF_guard", "EF_cure", "EF_power_down", "EF_normal", "EF_sosei"};
const char* const kHomeFigures[] = {"Home_Bras", "Home_Pellunor", "Home_Tarquel", "Home_Vessik", "Home_Odry"};

const char* const kFontSource = GDT_CONTENT_FONT;

// A quest map the client can show: areas with their keys, a block picture that exists, previous
// areas of the same map, and stories that the quest story set holds.
void checkQuestMap(const std::string& name, const std::string& text, const std::set<std::string>& frames,
                   const std::set<std::string>& scenes)
{
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    if (d.HasParseError() || !d.IsObject())
        throw ContentError("map " + name + " is not a JSON object");
    std::set<std::string> areas;
    for (auto& m : d.GetObject())
        if (std::string(m.name.GetString()) != "eventData")
            areas.insert(m.name.GetString());
    if (areas.empty())
        throw ContentError("map " + name + " has no area (its clear percentage would divide by zero)");
    for (auto& m : d.GetObject()) {
        std::string key = m.name.GetString();
        if (key == "eventData")
            continue;
        std::string where = "map " + name + " area " + key;
        const auto& a = m.value;
        if (!a.IsObject() || !a.HasMember("areaId") || !a["areaId"].IsString() || !a.HasMember("type") || !a["type"].IsString() ||
            !a.HasMember("x") || !a["x"].IsNumber() || !a.HasMember("y") || !a["y"].IsNumber())
            throw ContentError(where + ": needs \"areaId\", \"type\", \"x\" and \"y\"");
        if (!frames.count(std::string("story_block_") + a["type"].GetString() + ".png"))
            throw ContentError(where + ": no block picture for type \"" + a["type"].GetString() + "\"");
        if (a.HasMember("eventId") && a["eventId"].IsString() && a["eventId"].GetStringLength() &&
            !scenes.count(a["eventId"].GetString()))
            throw ContentError(where + ": the story set GDT_script has no scene \"" + a["eventId"].GetString() + "\"");
        if (a.HasMember("previousAreaId"))
            for (auto& p : a["previousAreaId"].GetArray())
                if (!p.IsString() || !areas.count(p.GetString()))
                    throw ContentError(where + ": previous area not in this map");
    }
}

// The album's stories must play: each names a scene its story set holds. Returns the pictures it
// needs from the GDT set (banners and scene thumbnails).
std::vector<std::string> checkAlbum(const std::string& text, const std::vector<ScriptSet>& sets)
{
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    if (d.HasParseError() || !d.IsArray())
        throw ContentError("album.json is not a JSON array");
    std::vector<std::string> pictures;
    for (auto& event : d.GetArray()) {
        if (!event.IsObject() || !event.HasMember("image") || !event["image"].IsString() || !event.HasMember("name") ||
            !event.HasMember("eventDate") || !event.HasMember("eventList") || !event["eventList"].IsArray())
            throw ContentError("album.json: an event has \"image\", \"name\", \"eventDate\" and \"eventList\"");
        requireSafeSetFileName(event["image"].GetString(), "album picture");
        pictures.push_back(event["image"].GetString());
        for (auto& story : event["eventList"].GetArray()) {
            if (!story.IsArray() || story.Size() < 4 || !story[2].IsString() || !story[3].IsString())
                throw ContentError("album.json: a story is [title, clear key, scene, set]");
            std::string scene = story[2].GetString(), set = story[3].GetString();
            bool found = std::any_of(sets.begin(), sets.end(), [&](const ScriptSet& s) { return s.name == set && s.scenes.count(scene); });
            if (!found)
                throw ContentError("album.json: the set \"" + set + "\" has no scene \"" + scene + "\"");
            requireSafeSetFileName(scene + "_thumbnail.png", "album thumbnail");
            pictures.push_back(scene + "_thumbnail.png");
        }
    }
    return pictures;
}

} // namespace

struct ContentPlan::Context {
    TextPainter& text;
    std::string workDir;
    const std::vector<PictureEntry>& pictures;
    std::vector<std::once_flag> drawn;
    std::vector<Canvas> canvases;

    Context(TextPainter& t, std::string dir, const std::vector<PictureEntry>& p)
        : text(t), workDir(std::move(dir)), pictures(p), drawn(p.size()), canvases(p.size())
    {
    }

    const Canvas& picture(size_t i)
    {
        std::call_once(drawn[i], [&] {
            const PictureEntry& e = pictures[i];
            canvases[i] = paintPicture(text, e.name, e.width, e.height, e.style, e.caption);
        });
        return canvases[i];
    }
};

std::string readSource(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ContentError("cannot read the source " + path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<SoundEntry> parseSounds(const std::string& text, const std::string& sourceName)
{
    std::vector<SoundEntry> out;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string place;
        SoundEntry e;
        if (!(words >> place >> e.spec.name >> e.spec.kind >> e.spec.pitch >> e.spec.seconds) || (place != "app" && place != "gdt") ||
            e.spec.seconds <= 0 || e.spec.seconds > 30)
            throw ContentError(sourceName + ":" + std::to_string(number) + ": expected \"app|gdt name kind pitch seconds\"");
        if (place == "gdt") {
            e.set = kMainSet;
            requireSafeSetFileName(e.spec.name, "sound");
        }
        else
            requireSafeRelativeName(e.spec.name, "sound");
        out.push_back(e);
    }
    return out;
}

ContentPlan ContentPlan::load(const std::string& sourceDir)
{
    ContentPlan plan;
    plan.sourceDir_ = sourceDir;
    plan.manifest_ = parseManifest(readSource(sourceDir + "/frames.txt"), "frames.txt");
    plan.master_ = loadMasterData(readSource(sourceDir + "/master/avator.json"), readSource(sourceDir + "/master/weapon.json"),
                                  readSource(sourceDir + "/master/enemy.json"), readSource(sourceDir + "/master/skins.json"));
    plan.sounds_ = parseSounds(readSource(sourceDir + "/sounds.txt"), "sounds.txt");

    std::set<std::string> pictureNames;
    for (auto& p : plan.manifest_.pictures)
        pictureNames.insert(p.name);
    auto addSetPicture = [&](const std::string& name, int w, int h, const std::string& style) {
        if (pictureNames.insert(name).second)
            plan.manifest_.pictures.push_back({Placement::SetFile, "", kMainSet, name, w, h, style, ""});
    };

    std::vector<std::string> attacks;
    for (const WeaponInfo& w : plan.master_.weapons) {
        if (std::find(attacks.begin(), attacks.end(), w.attackAnimation) == attacks.end())
            attacks.push_back(w.attackAnimation);
        addSetPicture(w.imageName + ".png", 220, 56, "blade");
        addSetPicture(w.imageName + "_thumbnail.png", 100, 100, "weapon");
        addSetPicture(w.imageName + "_ST.png", 320, 320, "weapon");
        bool soundKnown = w.hitSound.empty();
        for (auto& s : plan.sounds_)
            soundKnown = soundKnown || (s.set == kMainSet && s.spec.name == w.hitSound);
        if (!soundKnown)
            throw ContentError("weapon " + std::to_string(w.baseId) + " plays \"" + w.hitSound + "\", which sounds.txt does not make for the GDT set");
    }
    for (const CharacterInfo& c : plan.master_.characters) {
        plan.figures_.push_back({c.imageName, FigureKind::Character, colorFromName(c.imageName, 1), colorFromName(c.imageName, 2), attacks, c.skins});
        addSetPicture(c.imageName + "_thumbnail.png", 100, 100, "thumb");
        addSetPicture(c.imageName + "_normal_thumbnail.png", 100, 100, "thumb");
        for (const std::string& skin : c.skins)
            addSetPicture(c.imageName + "_" + skin + "_thumbnail.png", 100, 100, "thumb");
        addSetPicture(c.imageName + "_skill.png", 640, 240, "bg");
    }
    for (const EnemyInfo& e : plan.master_.enemies) {
        bool known = std::any_of(plan.figures_.begin(), plan.figures_.end(), [&](auto& f) { return f.name == e.imageName; });
        if (!known)
            plan.figures_.push_back({e.imageName, FigureKind::Enemy, colorFromName(e.imageName, 3), colorFromName(e.imageName, 4), attacks, {}});
    }
    for (const char* home : kHomeFigures)
        plan.figures_.push_back({home, FigureKind::Home, colorFromName(home, 1), colorFromName(home, 2), {}, {}});
    rapidjson::Document accessories;
    std::string accessoryText = readSource(sourceDir + "/master/accessories.json");
    accessories.Parse(accessoryText.c_str(), accessoryText.size());
    if (accessories.HasParseError() || !accessories.IsArray())
        throw ContentError("accessories.json is not a JSON array");
    for (auto& a : accessories.GetArray()) {
        if (!a.IsObject() || !a.HasMember("imageName") || !a["imageName"].IsString())
            throw ContentError("accessories.json: every accessory has an \"imageName\"");
        std::string image = a["imageName"].GetString();
        requireSafeSetFileName(image + ".json", "accessory");
        plan.figures_.push_back({image, FigureKind::Accessory, colorFromName(image, 7), colorFromName(image, 8), {}, {}});
    }
    plan.figures_.push_back({"sd_bras_001", FigureKind::Small, {230, 120, 60, 255}, {250, 220, 90, 255}, {}, {}});
    std::vector<std::string> effects(std::begin(kFixedEffects), std::end(kFixedEffects));
    for (const WeaponInfo& w : plan.master_.weapons)
        for (const std::string& e : w.hitEffects)
            if (std::find(effects.begin(), effects.end(), e) == effects.end())
                effects.push_back(e);
    for (const std::string& e : effects)
        plan.figures_.push_back({e, FigureKind::Effect, colorFromName(e, 5), colorFromName(e, 6), {}, {}});

    // Sparks of the program's own particle systems; the lock sparks get their start colour from the client.
    ParticleSpec skill{"SP_skill.plist", "particle_star.png"};
    skill.emitterType = 1;
    skill.maxParticles = 80;
    skill.start[0] = 1;
    skill.start[1] = 0.85;
    skill.start[2] = 0.3;
    ParticleSpec unlock{"UnLock.plist", "particle_star.png"};
    unlock.maxParticles = 50;
    unlock.duration = 0.6;
    unlock.angleVariance = 180;
    unlock.gravityY = -200;
    ParticleSpec lock{"LockSpark.plist", "particle_spark.png"};
    lock.maxParticles = 30;
    lock.speed = 60;
    lock.startSize = 12;
    ParticleSpec gacha{"gacha_particle.plist", "particle_star.png"};
    gacha.emitterType = 1;
    gacha.maxParticles = 60;
    gacha.start[2] = 0.6;
    plan.particles_ = {skill, unlock, lock, gacha};

    namespace fs = std::filesystem;
    std::vector<fs::path> scriptFolders;
    if (fs::is_directory(sourceDir + "/scripts"))
        for (auto& entry : fs::directory_iterator(sourceDir + "/scripts"))
            if (entry.is_directory())
                scriptFolders.push_back(entry.path());
    std::sort(scriptFolders.begin(), scriptFolders.end());
    for (const fs::path& folder : scriptFolders) {
        ScriptSet set = loadScriptSet(folder.string(), folder.filename().string());
        for (PictureEntry p : set.pictures) {
            p.set = set.name;
            plan.manifest_.pictures.push_back(p);
        }
        for (const SoundSpec& sound : set.sounds)
            plan.sounds_.push_back({set.name, sound});
        plan.scriptSets_.push_back(std::move(set));
    }

    std::set<std::string> frames;
    for (auto& p : plan.manifest_.pictures)
        if (!p.atlas.empty())
            frames.insert(p.name);
    std::set<std::string> questScenes;
    for (const ScriptSet& set : plan.scriptSets_)
        if (set.name == "GDT_script")
            questScenes = set.scenes;
    std::vector<fs::path> mapFiles;
    if (fs::is_directory(sourceDir + "/maps"))
        for (auto& entry : fs::directory_iterator(sourceDir + "/maps"))
            if (entry.path().extension() == ".dat")
                mapFiles.push_back(entry.path());
    std::sort(mapFiles.begin(), mapFiles.end());
    for (const fs::path& file : mapFiles) {
        std::string name = file.filename().string();
        std::string text = readSource(file.string());
        checkQuestMap(name, text, frames, questScenes);
        plan.maps_.push_back({name, text});
    }

    plan.album_ = readSource(sourceDir + "/album.json");
    for (const std::string& picture : checkAlbum(plan.album_, plan.scriptSets_))
        addSetPicture(picture, picture.find("_thumbnail") != std::string::npos ? 100 : 560,
                      picture.find("_thumbnail") != std::string::npos ? 100 : 140,
                      picture.find("_thumbnail") != std::string::npos ? "thumb" : "banner");

    plan.buildJobs();
    return plan;
}

void ContentPlan::buildJobs()
{
    jobs_.clear();
    setFiles_.clear();
    auto inSet = [&](const std::string& name, const std::string& set = kMainSet) {
        requireSafeSetFileName(name, "set file");
        setFiles_[set].push_back(name);
        return setPath(name, set);
    };
    auto textJob = [&](std::vector<std::string> paths, std::vector<std::string> texts) {
        jobs_.push_back({paths, [paths, texts](Context&) {
                             Outputs out;
                             for (size_t i = 0; i < paths.size(); ++i)
                                 out.push_back({paths[i], bytesOf(texts[i])});
                             return out;
                         }});
    };

    // Pictures: each file on its own job; atlases reuse the same drawings.
    for (size_t i = 0; i < manifest_.pictures.size(); ++i) {
        const PictureEntry& e = manifest_.pictures[i];
        std::vector<std::string> paths;
        if (e.placement != Placement::SetFile)
            paths.push_back(appPath(e.name));
        if (e.placement == Placement::SetFile || e.placement == Placement::FrameAndSetFile)
            paths.push_back(inSet(e.name, e.set));
        jobs_.push_back({paths, [i, paths, jpg = endsWith(e.name, ".jpg")](Context& c) {
                             std::vector<uint8_t> bytes = jpg ? encodeJpg(c.picture(i)) : encodePng(c.picture(i));
                             Outputs out;
                             for (auto& p : paths)
                                 out.push_back({p, bytes});
                             return out;
                         }});
    }
    for (const std::string& atlas : manifest_.atlases) {
        std::vector<size_t> members;
        for (size_t i = 0; i < manifest_.pictures.size(); ++i)
            if (manifest_.pictures[i].atlas == atlas)
                members.push_back(i);
        std::vector<std::string> paths = {appPath(atlas + ".plist"), appPath(atlas + ".png")};
        jobs_.push_back({paths, [atlas, members, paths](Context& c) {
                             std::vector<std::pair<std::string, const Canvas*>> frames;
                             for (size_t i : members)
                                 frames.push_back({c.pictures[i].name, &c.picture(i)});
                             PackedAtlas packed = packAtlas(frames);
                             return Outputs{{paths[0], bytesOf(atlasPlist(packed, atlas + ".png"))}, {paths[1], encodePng(packed.texture)}};
                         },
                         static_cast<int>(members.size())});
    }

    for (const FigureSpec& f : figures_) {
        std::vector<std::string> paths = {inSet(f.name + ".json"), inSet(f.name + ".atlas"), inSet(f.name + ".png")};
        if (f.kind == FigureKind::Effect)
            for (const char* ext : {".json", ".atlas", ".png"})
                paths.push_back(appPath(f.name + ext));
        jobs_.push_back({paths, [f, paths](Context&) {
                             FigureFiles files = buildFigure(f);
                             Outputs out;
                             for (size_t i = 0; i < paths.size(); ++i) {
                                 std::vector<uint8_t> bytes = i % 3 == 0 ? bytesOf(files.skeletonJson) : i % 3 == 1 ? bytesOf(files.atlasText) : files.pagePng;
                                 out.push_back({paths[i], bytes});
                             }
                             return out;
                         }});
    }

    for (size_t i = 0; i < sounds_.size(); ++i) {
        const SoundEntry& s = sounds_[i];
        std::string path = s.set.empty() ? appPath(s.spec.name) : inSet(s.spec.name, s.set);
        jobs_.push_back({{path}, [spec = s.spec, path, i](Context& c) {
                             return Outputs{{path, encodeMp3(synthesize(spec), c.workDir, "sound" + std::to_string(i))}};
                         },
                         static_cast<int>(s.spec.seconds * 20)});
    }

    jobs_.push_back({{appPath("fonts/MTLmr3m.ttf")}, [](Context&) {
                         auto bytes = readSource(kFontSource);
                         return Outputs{{appPath("fonts/MTLmr3m.ttf"), bytesOf(bytes)}};
                     }});
    jobs_.push_back({{appPath("mplus.fnt"), appPath("mplus.png")}, [](Context& c) {
                         BitmapFontFiles font = buildBitmapFont(c.text, "mplus", "mplus.png", 24);
                         return Outputs{{appPath("mplus.fnt"), bytesOf(font.fnt)}, {appPath("mplus.png"), font.pagePng}};
                     }});
    for (const ParticleSpec& p : particles_)
        textJob({appPath(p.name)}, {particlePlist(p)});
    for (auto& [name, source] : shaderSources())
        textJob({appPath(name)}, {source});
    textJob({appPath("terms.html")}, {termsHtml()});
    textJob({std::string(kServeRoot) + "GDTNews/index.html"}, {newsHtml()});
    textJob({std::string(kServeRoot) + "info.dat"}, {"{\n    \"maintenance\": \"\",\n    \"version\": 1.0,\n    \"lastinfo\": 1\n}\n"});
    textJob({inSet("GDT_avator.json")}, {master_.avatorJson});
    textJob({inSet("GDT_weapon.json")}, {master_.weaponJson});
    textJob({inSet("GDT_album.json")}, {album_});
    textJob({inSet("GDT_setting.json")}, {"{\n    \"gachaBackground\": \"gacha_bg.png\"\n}\n"});

    for (const auto& [name, text] : maps_)
        textJob({inSet(name)}, {text});
    for (const ScriptSet& set : scriptSets_)
        textJob({inSet("system.dat", set.name), inSet("scriptDatas.dat", set.name), inSet("scriptPoints.dat", set.name)},
                {set.systemDat, set.scriptDatas, set.scriptPoints});

    for (auto& [set, names] : setFiles_) {
        std::sort(names.begin(), names.end());
        auto twice = std::adjacent_find(names.begin(), names.end());
        if (twice != names.end())
            throw ContentError("two sources make the same file \"" + *twice + "\" of the set " + set);
    }
}

ContentCatalog ContentPlan::catalog() const
{
    ContentCatalog c;
    for (const Job& j : jobs_)
        c.paths.insert(j.paths.begin(), j.paths.end());
    for (auto& [set, names] : setFiles_)
        c.paths.insert(setPath("version.dat", set));
    for (const std::string& atlas : manifest_.atlases)
        c.atlasFrames[atlas];
    for (const PictureEntry& p : manifest_.pictures)
        if (!p.atlas.empty()) {
            c.frames.insert(p.name);
            c.atlasFrames[p.atlas].push_back(p.name);
        }
    return c;
}

std::map<std::string, std::vector<uint8_t>> ContentPlan::generate(TextPainter& text, const std::string& workDir, int threads,
                                                                  const ExistingFile& existing) const
{
    Context context(text, workDir, manifest_.pictures);
    std::map<std::string, std::vector<uint8_t>> files;
    std::mutex mutex;
    std::vector<size_t> order(jobs_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return jobs_[a].weight > jobs_[b].weight; });
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    auto worker = [&] {
        for (;;) {
            size_t i = next.fetch_add(1);
            if (i >= jobs_.size())
                return;
            try {
                Outputs out = jobs_[order[i]].run(context);
                std::lock_guard lock(mutex);
                for (auto& [path, bytes] : out)
                    files[path] = std::move(bytes);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                next = jobs_.size();
            }
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < std::max(threads, 1); ++t)
        pool.emplace_back(worker);
    for (auto& t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);

    // A set's version rises only when its file list or any file's bytes changed.
    for (auto& [set, names] : setFiles_) {
        std::map<std::string, std::vector<uint8_t>> setFiles;
        for (const std::string& name : names)
            setFiles[name] = files.at(setPath(name, set));
        int version = nextSetVersion(setFiles, existing(setPath("version.dat", set)),
                                     [&, set = set](const std::string& name) { return existing(setPath(name, set)); });
        SceneFiles scenes;
        const SceneFiles* sceneMode = nullptr;
        for (const ScriptSet& s : scriptSets_)
            if (s.name == set) {
                scenes = {s.unique, s.require};
                sceneMode = &scenes;
            }
        files[setPath("version.dat", set)] = bytesOf(versionDat(version, setFiles, sceneMode));
    }
    return files;
}

} // namespace content
