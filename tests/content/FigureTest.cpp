/*
 * Reads generated skeletons back as JSON and checks that names used in one place exist in the
 * other. The attack names come from the weapon records and the figure names from the character
 * records, plus two enemies added by hand, so new records widen the test by themselves. Skin
 * attachments are then looked up among the regions that atlasRegions extracts from the figure's
 * atlas text. Both tests read the one shared generation.
 */
#include "GeneratedContent.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <set>

namespace {

rapidjson::Document parseJson(const std::string& text)
{
    rapidjson::Document d;
    d.Parse(text.c_str());
    return d;
}

std::set<std::string> atlasRegions(const std::string& atlas)
{
    // Region names are the lines without indentation and without ':' after the page header.
    std::set<std::string> regions;
    size_t start = 0;
    int line = 0;
    while (start < atlas.size()) {
        size_t end = atlas.find('\n', start);
        // A last line without a newline runs to the end of the text; start then passes the size
        // and the loop ends.
        if (end == std::string::npos)
            end = atlas.size();
        std::string l = atlas.substr(start, end - start);
        if (line > 1 && !l.empty() && l[0] != ' ' && l.find(':') == std::string::npos)
            regions.insert(l);
        ++line;
        start = end + 1;
    }
    return regions;
}

} // namespace

// Battle figures need the animations the battle plays, one "hit" per attack, and a "weapon" slot.
TEST(Figure, CharactersAndEnemiesCarryTheBattleAnimations)
{
    const GeneratedContent& g = GeneratedContent::shared();
    rapidjson::Document weapons = parseJson(g.text("serve/GDT/GDT_weapon.json"));
    // Required even if no weapon names it; the set drops names that several weapons share.
    std::set<std::string> attacks = {"attack_slash_01"};
    for (auto& m : weapons.GetObject())
        attacks.insert(m.value[12].GetString());
    ASSERT_GE(attacks.size(), 3u);

    std::vector<std::string> figures;
    rapidjson::Document avators = parseJson(g.text("serve/GDT/GDT_avator.json"));
    for (auto& m : avators.GetObject())
        figures.push_back(m.value[8].GetString());
    for (const char* enemy : {"en_slime_001", "en_dragon_001"})
        figures.push_back(enemy);

    for (const std::string& name : figures) {
        SCOPED_TRACE(name);
        rapidjson::Document d = parseJson(g.text("serve/GDT/" + name + ".json"));
        // A missing or unparsable file leaves d null, so the test stops here before any member
        // lookup.
        ASSERT_TRUE(d.IsObject());
        // Only the first three characters count, so "3.8.75" passes and "3.7.94" does not.
        EXPECT_EQ(std::string(d["skeleton"]["spine"].GetString()).substr(0, 3), "3.8");
        const auto& animations = d["animations"];
        for (const char* required : {"idle", "run", "win", "damege", "dead"})
            EXPECT_TRUE(animations.HasMember(required)) << required;
        // Each figure is tried with each weapon's attack, enemies included.
        for (const std::string& attack : attacks) {
            ASSERT_TRUE(animations.HasMember(attack.c_str())) << attack;
            const auto& a = animations[attack.c_str()];
            ASSERT_TRUE(a.HasMember("events")) << attack;
            int hits = 0;
            // The comparison adds 1 or 0, so events with other names are allowed but a second
            // "hit" fails.
            for (auto& e : a["events"].GetArray())
                hits += std::string(e["name"].GetString()) == "hit";
            EXPECT_EQ(hits, 1) << attack;
        }
        EXPECT_TRUE(d["events"].HasMember("hit"));

        bool weaponSlot = false;
        for (auto& s : d["slots"].GetArray())
            weaponSlot = weaponSlot || std::string(s["name"].GetString()) == "weapon";
        EXPECT_TRUE(weaponSlot);
        std::set<std::string> skins;
        std::set<std::string> regions = atlasRegions(g.text("serve/GDT/" + name + ".atlas"));
        for (auto& skin : d["skins"].GetArray()) {
            skins.insert(skin["name"].GetString());
            for (auto& slot : skin["attachments"].GetObject())
                for (auto& att : slot.value.GetObject()) {
                    // An attachment's "name" takes precedence over its key: key "weapon" with name
                    // "blade" needs region "blade", and without a name it needs region "weapon".
                    std::string region = att.value.HasMember("name") ? att.value["name"].GetString() : att.name.GetString();
                    EXPECT_TRUE(regions.count(region)) << "no atlas region " << region;
                }
        }
        EXPECT_TRUE(skins.count("default") && skins.count("normal"));
        EXPECT_TRUE(g.files.count("serve/GDT/" + name + ".png"));
    }
}

TEST(Figure, HomeFiguresAndEffectsHaveTheirOwnAnimations)
{
    const GeneratedContent& g = GeneratedContent::shared();
    for (const char* home : {"Home_Bras", "Home_Pellunor", "Home_Tarquel", "Home_Vessik", "Home_Odry"})
        EXPECT_TRUE(parseJson(g.text(std::string("serve/GDT/") + home + ".json"))["animations"].HasMember("body_normal")) << home;
    for (const char* effect : {"EF_cure", "EF_power_up", "EF_sosei", "EF_normal"}) {
        // The temporary document lives until the end of this statement, which keeps the looked-up
        // member valid.
        EXPECT_TRUE(parseJson(g.text(std::string("serve/GDT/") + effect + ".json"))["animations"].HasMember("effect")) << effect;
        EXPECT_TRUE(g.files.count(std::string("app/") + effect + ".json")) << effect;
    }
    auto mascot = parseJson(g.text("serve/GDT/sd_bras_001.json"));
    EXPECT_TRUE(mascot["animations"].HasMember("idle") && mascot["animations"].HasMember("win"));
}
