/*
 * Builds the whole content plan from the source folder: it reads the lists, derives the pictures,
 * figures and effects that the master data calls for, and cross-checks the parts against each
 * other. The order matters. Weapons come before figures, which carry the attack animations; script
 * sets come before quest maps and the album; maps come before battles and events. pictureNames
 * runs through most of it, so that a derived picture is added only when no earlier entry has its
 * name. The job list is built last, from the filled plan.
 */
#include "content/core/Generator.h"

#include "content/core/BattleSet.h"
#include "content/core/ContentError.h"
#include "content/core/EventSet.h"
#include "content/core/FramePainter.h"
#include "content/core/TutorialPages.h"
#include "content/core/SafeName.h"
#include "content/core/SkillPictures.h"
#include "content/core/SourceChecks.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace content {

namespace {

// The salt shifts the hash, so callers get a figure's two colours from one name by passing
// neighbouring salts. Each channel is squeezed into 60..220, away from black and white: a hash
// byte of 128 gives 60 + 80 = 140.
Rgba colorFromName(const std::string& name, int salt)
{
    uint32_t h = nameHash(name) + static_cast<uint32_t>(salt) * 2654435761u;
    auto channel = [&](int shift) { return static_cast<uint8_t>(60 + ((h >> shift) & 0xff) * 160 / 255); };
    return {channel(0), channel(8), channel(16), 255};
}

// The effects the battle, bouts and buffs play by name; the GDT set and the application both get them.
const char* const kFixedEffects[] = {"EF_energy_tame", "EF_power_up", "EF_guard", "EF_cure", "EF_power_down", "EF_normal", "EF_sosei"};
const char* const kHomeFigures[] = {"Home_Bras", "Home_Pellunor", "Home_Tarquel", "Home_Vessik", "Home_Odry"};

} // namespace

ContentPlan ContentPlan::load(const std::string& sourceDir)
{
    ContentPlan plan;
    plan.sourceDir_ = sourceDir;
    plan.manifest_ = parseManifest(readSource(sourceDir + "/frames.txt"), "frames.txt");
    // Runs before the names are collected below, so that the set reflects the picture list as the
    // tutorial pages leave it.
    applyTutorialPages(plan.manifest_.pictures, parseTutorialPages(readSource(sourceDir + "/tutorials.txt"), "tutorials.txt"));
    plan.master_ = loadMasterData(readSource(sourceDir + "/master/avator.json"), readSource(sourceDir + "/master/weapon.json"),
                                  readSource(sourceDir + "/master/enemy.json"), readSource(sourceDir + "/master/skins.json"));
    plan.sounds_ = parseSounds(readSource(sourceDir + "/sounds.txt"), "sounds.txt");

    std::set<std::string> pictureNames;
    for (auto& p : plan.manifest_.pictures)
        pictureNames.insert(p.name);
    // The first entry with a name wins: a picture already listed in frames.txt keeps its own size
    // and style, and the derived one is dropped.
    auto addSetPicture = [&](const std::string& name, int w, int h, const std::string& style) {
        if (pictureNames.insert(name).second)
            plan.manifest_.pictures.push_back({Placement::SetFile, "", kMainSet, name, w, h, style, ""});
    };

    // Distinct attack animations in weapon order. The list must be complete before the figure
    // loops, because each character and enemy figure receives all of them.
    std::vector<std::string> attacks;
    for (const WeaponInfo& w : plan.master_.weapons) {
        if (std::find(attacks.begin(), attacks.end(), w.attackAnimation) == attacks.end())
            attacks.push_back(w.attackAnimation);
        addSetPicture(w.imageName + ".png", 220, 56, "blade");
        addSetPicture(w.imageName + "_thumbnail.png", 100, 100, "weapon");
        addSetPicture(w.imageName + "_ST.png", 320, 320, "weapon");
        // An empty hit sound means a silent weapon and passes. Otherwise the main set must hold
        // the sound; a sound of the same name in another set does not count.
        bool soundKnown = w.hitSound.empty();
        for (auto& s : plan.sounds_)
            soundKnown = soundKnown || (s.set == kMainSet && s.spec.name == w.hitSound);
        if (!soundKnown)
            throw ContentError("weapon " + std::to_string(w.baseId) + " plays \"" + w.hitSound + "\", which sounds.txt does not make for the GDT set");
    }
    for (const CharacterInfo& c : plan.master_.characters) {
        // Several kinds of a character may share one figure.
        bool drawn = std::any_of(plan.figures_.begin(), plan.figures_.end(), [&](auto& f) { return f.name == c.imageName; });
        if (!drawn)
            plan.figures_.push_back({c.imageName, FigureKind::Character, colorFromName(c.imageName, 1), colorFromName(c.imageName, 2), attacks, c.skins});
        addSetPicture(c.imageName + "_thumbnail.png", 100, 100, "thumb");
        addSetPicture(c.imageName + "_normal_thumbnail.png", 100, 100, "thumb");
        for (const std::string& skin : c.skins)
            addSetPicture(c.imageName + "_" + skin + "_thumbnail.png", 100, 100, "thumb");
    }
    // Cut-in pictures only for the characters listed: the battle must fire the others without one.
    std::set<std::string> characterImages;
    for (const CharacterInfo& c : plan.master_.characters)
        characterImages.insert(c.imageName);
    // Pushed directly rather than through addSetPicture, because the entry carries the skill name
    // as its caption. A picture already known by that name still takes precedence.
    for (const auto& [image, skillName] : parseCutIns(readSource(sourceDir + "/master/cutins.json"), characterImages))
        if (pictureNames.insert(image + "_skill.png").second)
            plan.manifest_.pictures.push_back({Placement::SetFile, "", kMainSet, image + "_skill.png", 640, 240, "cutin", skillName});
    for (const EnemyInfo& e : plan.master_.enemies) {
        // Characters are in the list by now, so an enemy that shares a character's image reuses
        // that figure instead of getting a second one.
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
        // The object test has to come first, since RapidJSON allows member lookups on objects
        // only.
        if (!a.IsObject() || !a.HasMember("imageName") || !a["imageName"].IsString())
            throw ContentError("accessories.json: every accessory has an \"imageName\"");
        std::string image = a["imageName"].GetString();
        requireSafeSetFileName(image + ".json", "accessory");
        plan.figures_.push_back({image, FigureKind::Accessory, colorFromName(image, 7), colorFromName(image, 8), {}, {}});
    }
    plan.figures_.push_back({"sd_bras_001", FigureKind::Small, {230, 120, 60, 255}, {250, 220, 90, 255}, {}, {}});
    // Fixed effects first, then the weapons' hit effects that are not yet listed, so each effect
    // becomes one figure however many weapons use it.
    std::vector<std::string> effects(std::begin(kFixedEffects), std::end(kFixedEffects));
    for (const WeaponInfo& w : plan.master_.weapons)
        for (const std::string& e : w.hitEffects)
            if (std::find(effects.begin(), effects.end(), e) == effects.end())
                effects.push_back(e);
    for (const std::string& e : effects)
        plan.figures_.push_back({e, FigureKind::Effect, colorFromName(e, 5), colorFromName(e, 6), {}, {}});

    // Sparks of the program's own particle systems; the lock sparks get their start colour from the client.
    ParticleSpec skill{"SP_skill.plist", "particle_star.png"};
    // Fields that a block does not set keep the values ParticleSpec starts with, so changing a
    // default there changes these effects too.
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
    // Falling leaves over the forest home background, downloaded with the main set.
    ParticleSpec leaves{"home_leaves.plist", "particle_star.png", "GDT"};
    leaves.maxParticles = 40;
    leaves.angle = 270;
    leaves.speed = 40;
    leaves.gravityX = 15;
    leaves.gravityY = -20;
    // A wide, flat source area lets the leaves start along a strip instead of at one point.
    leaves.sourceVarianceX = 600;
    leaves.sourceVarianceY = 20;
    leaves.lifespan = 6;
    leaves.startSize = 14;
    leaves.finishSize = 10;
    leaves.start[0] = 0.7;
    leaves.start[1] = 0.9;
    leaves.start[2] = 0.4;
    leaves.finish[0] = 0.5;
    leaves.finish[1] = 0.7;
    leaves.finish[2] = 0.2;
    leaves.blendDestination = 771; // GL_ONE_MINUS_SRC_ALPHA: leaves, not light
    plan.particles_ = {skill, unlock, lock, gacha, leaves};

    namespace fs = std::filesystem;
    std::vector<fs::path> scriptFolders;
    if (fs::is_directory(sourceDir + "/scripts"))
        for (auto& entry : fs::directory_iterator(sourceDir + "/scripts"))
            if (entry.is_directory())
                scriptFolders.push_back(entry.path());
    // Directory iteration has no fixed order; sorting keeps the plan the same from one machine to
    // the next. A missing scripts folder simply gives no script sets.
    std::sort(scriptFolders.begin(), scriptFolders.end());
    for (const fs::path& folder : scriptFolders) {
        ScriptSet set = loadScriptSet(folder.string(), folder.filename().string());
        // p is a copy: the plan's entry gets the set's name while the loaded set keeps its own
        // entries unchanged.
        for (PictureEntry p : set.pictures) {
            p.set = set.name;
            plan.manifest_.pictures.push_back(p);
        }
        for (const SoundSpec& sound : set.sounds)
            plan.sounds_.push_back({set.name, sound});
        // Moving must stay the last step of the loop, as the lines above still read the set's
        // name, pictures and sounds.
        plan.scriptSets_.push_back(std::move(set));
    }

    // Names of pictures that sit in an atlas, which the quest maps are checked against. Collected
    // after the script sets, so their atlas pictures count as well.
    std::set<std::string> frames;
    for (auto& p : plan.manifest_.pictures)
        if (!p.atlas.empty())
            frames.insert(p.name);
    // Stays empty when there is no script set of this name, and the maps are then checked against
    // an empty scene list.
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
        // A map is checked before it is stored, so the battle and event steps see only maps that
        // passed.
        checkQuestMap(name, text, frames, questScenes);
        plan.maps_.push_back({name, text});
    }

    BattleSetInputs battleInputs{readSource(sourceDir + "/master/enemy.json"), readSource(sourceDir + "/master/weapon.json"),
                                 plan.maps_, {}, {}};
    // Pictures that exist only inside an atlas are left out, because battles need them as files of
    // the main set. Event banners and album pictures join the manifest later and so are not
    // available to battles.
    for (const PictureEntry& p : plan.manifest_.pictures)
        if (p.set == kMainSet && (p.placement == Placement::SetFile || p.placement == Placement::FrameAndSetFile))
            battleInputs.setPictures.insert(p.name);
    // An empty set name marks a sound of the application itself.
    for (const SoundEntry& s : plan.sounds_)
        if (s.set.empty() || s.set == kMainSet)
            battleInputs.sounds.insert(s.spec.name);
    plan.battles_ = buildBattleCatalog(sourceDir, battleInputs);

    plan.events_ = readSource(sourceDir + "/events.json");
    // Talk pictures are checked against the names known before any banner is added. The name goes
    // into the set before the entry is moved away.
    for (PictureEntry& banner : checkEvents(plan.events_, plan.maps_, pictureNames))
        if (pictureNames.insert(banner.name).second)
            plan.manifest_.pictures.push_back(std::move(banner));

    plan.album_ = readSource(sourceDir + "/album.json");
    // The name decides the format: one containing "_thumbnail" becomes a 100 by 100 thumb, any
    // other a 560 by 140 banner. Names already known are skipped by addSetPicture.
    for (const std::string& picture : checkAlbum(plan.album_, plan.scriptSets_))
        addSetPicture(picture, picture.find("_thumbnail") != std::string::npos ? 100 : 560,
                      picture.find("_thumbnail") != std::string::npos ? 100 : 140,
                      picture.find("_thumbnail") != std::string::npos ? "thumb" : "banner");

    // Has to follow every step that adds pictures, figures, particles or sounds.
    plan.buildJobs();
    return plan;
}

} // namespace content
