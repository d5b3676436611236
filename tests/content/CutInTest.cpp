/*
 * Holds the generated cut-in pictures and cutins.json to each other. The first test reads the list
 * straight from the source directory and compares it with the files the shared generation
 * produced; the second feeds content::parseCutIns small hand-written lists and expects
 * ContentError for the broken ones.
 */
#include "GeneratedContent.h"

#include "content/core/ContentError.h"
#include "content/core/SkillPictures.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <set>

// A character's skill plays a cut-in picture only when cutins.json lists it; the sample has both
// kinds among the characters with a skill, so the battle is tried with and without the picture.
TEST(CutIn, PicturesFollowTheirList)
{
    const GeneratedContent& g = GeneratedContent::shared();
    rapidjson::Document listed;
    listed.Parse(g.text("serve/GDT/GDT_avator.json").c_str());
    ASSERT_TRUE(listed.IsObject());
    rapidjson::Document cutins;
    const std::string source = contentSourceDir() + "/master/cutins.json";
    FILE* file = std::fopen(source.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string text;
    char buffer[4096];
    // The last block is usually shorter than the buffer, so exactly n bytes are appended.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    std::fclose(file);
    cutins.Parse(text.c_str());
    // The order matters: operator[] may only be used once the document is known to be an object.
    ASSERT_TRUE(cutins.IsObject() && cutins["cutins"].IsObject());

    int with = 0, without = 0;
    for (auto& m : listed.GetObject()) {
        const std::string image = m.value[8].GetString();
        const bool hasPicture = g.files.count("serve/GDT/" + image + "_skill.png") > 0;
        // Equality catches both mistakes: a picture nobody listed and a listed character without
        // one.
        EXPECT_EQ(hasPicture, cutins["cutins"].HasMember(image.c_str())) << image;
        // Characters whose column 16 is empty were still compared above, but count for neither
        // kind.
        if (std::string(m.value[16].GetString()).empty())
            continue;
        (hasPicture ? with : without) += 1;
    }
    EXPECT_GT(with, 0);
    EXPECT_GT(without, 0);
}

TEST(CutIn, ListRefusesWhatNoCharacterCouldShow)
{
    const std::set<std::string> characters = {"sd_rio_001", "sd_noe_001"};
    // One good list has to pass first, or a parser refusing everything would satisfy the cases
    // below.
    EXPECT_EQ(content::parseCutIns(R"({"cutins": {"sd_rio_001": "疾風斬り"}})", characters).at("sd_rio_001"), "疾風斬り");
    const struct {
        const char* why;
        const char* json;
    } cases[] = {
        {"not JSON", "{"},
        {"no list", R"({"comment": "x"})"},
        {"a list that is no object", R"({"cutins": ["sd_rio_001"]})"},
        {"no such character", R"({"cutins": {"sd_nobody_001": "技"}})"},
        {"no skill name", R"({"cutins": {"sd_rio_001": ""}})"},
        {"a skill name that is no text", R"({"cutins": {"sd_rio_001": 3}})"},
    };
    for (const auto& c : cases)
        EXPECT_THROW(content::parseCutIns(c.json, characters), content::ContentError) << c.why;
}
