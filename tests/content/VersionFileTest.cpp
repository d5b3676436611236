#include "GeneratedContent.h"

#include "content/core/VersionFile.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <set>

using content::contentChecksum;

TEST(VersionFile, ChecksumAddsBytesAsSignedValues)
{
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t sum;
    };
    const Case cases[] = {
        {{}, 0},
        {{0x7f, 0x01}, 128},
        {{0x80}, -128},
        {{0xff, 0x01}, 0},
        {{0xff, 0xff, 0xff}, -3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contentChecksum(c.bytes), c.sum);
    // 17 million bytes of 127 pass 2^31: the sum wraps like a 32-bit signed integer.
    std::vector<uint8_t> large(17'000'000, 0x7f);
    EXPECT_EQ(contentChecksum(large), static_cast<int32_t>(static_cast<uint32_t>(17'000'000u * 127u)));
}

// The served version.dat must describe exactly the set's files, or clients fetch them for ever.
TEST(VersionFile, ListsEverySetFileWithItsChecksumAndSize)
{
    const GeneratedContent& g = GeneratedContent::shared();
    rapidjson::Document d;
    std::string text = g.text("serve/GDT/version.dat");
    d.Parse(text.c_str());
    ASSERT_TRUE(d.IsObject());
    EXPECT_GE(d["version"].GetInt(), 1);
    std::set<std::string> onDisk;
    for (auto& [path, bytes] : g.files)
        if (path.rfind("serve/GDT/", 0) == 0 && path != "serve/GDT/version.dat")
            onDisk.insert(path.substr(10));
    std::set<std::string> listed;
    for (auto& f : d["files"].GetArray())
        listed.insert(f.GetString());
    EXPECT_EQ(listed, onDisk);
    for (const std::string& name : listed) {
        const auto& bytes = g.files.at("serve/GDT/" + name);
        ASSERT_TRUE(d["checksum"].HasMember(name.c_str())) << name;
        EXPECT_EQ(d["checksum"][name.c_str()].GetInt(), contentChecksum(bytes)) << name;
        EXPECT_EQ(d["fileSize"][name.c_str()].GetUint64(), bytes.size()) << name;
    }
    for (const char* required : {"GDT_avator.json", "GDT_weapon.json", "se_melee_chop_1.mp3", "GDT_setting.json"})
        EXPECT_TRUE(listed.count(required)) << required;
}

// A device that holds version N checks nothing, so any change of the set must raise the version.
TEST(VersionFile, VersionRisesOnlyWhenTheSetChanges)
{
    std::map<std::string, std::vector<uint8_t>> files = {{"a.json", {'{', '}'}}, {"b.png", {1, 2, 3}}};
    std::map<std::string, std::vector<uint8_t>> before = files;
    auto previousFile = [&](const std::string& name) -> std::optional<std::vector<uint8_t>> {
        auto it = before.find(name);
        if (it == before.end())
            return std::nullopt;
        return it->second;
    };
    auto dat = [](int version, const std::map<std::string, std::vector<uint8_t>>& listed) {
        std::string text = content::versionDat(version, listed);
        return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>(text.begin(), text.end()));
    };
    EXPECT_EQ(content::nextSetVersion(files, std::nullopt, previousFile), 1);
    EXPECT_EQ(content::nextSetVersion(files, dat(4, files), previousFile), 4);

    before["b.png"] = {1, 2, 4}; // same size, other bytes
    EXPECT_EQ(content::nextSetVersion(files, dat(4, files), previousFile), 5);
    before = files;
    auto fewer = files;
    fewer.erase("b.png");
    EXPECT_EQ(content::nextSetVersion(files, dat(4, fewer), previousFile), 5);
    before.erase("b.png"); // listed before but gone from the output folder
    EXPECT_EQ(content::nextSetVersion(files, dat(4, files), previousFile), 5);
    // An unreadable or version-less file counts as a first output.
    EXPECT_EQ(content::nextSetVersion(files, std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{'x'}), previousFile), 1);
}

// The generator reads the earlier output under the set folder when it chooses the version.
TEST(VersionFile, RegeneratingOverAChangedSetRaisesTheVersion)
{
    const GeneratedContent& g = GeneratedContent::shared();
    auto previous = g.files;
    previous["serve/GDT/GDT_avator.json"].push_back(' ');
    auto fromPrevious = [&](const std::string& path) -> std::optional<std::vector<uint8_t>> {
        auto it = previous.find(path);
        if (it == previous.end())
            return std::nullopt;
        return it->second;
    };
    std::map<std::string, std::vector<uint8_t>> files;
    std::vector<uint8_t> dat = generateOnce(files, g.plan, fromPrevious);
    rapidjson::Document d;
    d.Parse(reinterpret_cast<const char*>(dat.data()), dat.size());
    EXPECT_EQ(d["version"].GetInt(), 2);
}
