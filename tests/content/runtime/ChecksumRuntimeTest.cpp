#include "tests/content/GeneratedContent.h"

#include "script/util/TKSutil.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

// The client's downloader re-fetches every file whose checksum differs from version.dat, so the
// generator's checksums must be the client's, byte for byte, in every set.
TEST(ChecksumRuntime, VersionFilesAgreeWithTheClientChecksum)
{
    const GeneratedContent& g = GeneratedContent::shared();
    int checked = 0;
    for (const char* set : {"GDT", "GDT_script"}) {
        rapidjson::Document d;
        d.Parse(g.text(std::string("serve/") + set + "/version.dat").c_str());
        ASSERT_TRUE(d.IsObject()) << set;
        for (auto& entry : d["checksum"].GetObject()) {
            const auto& bytes = g.files.at(std::string("serve/") + set + "/" + entry.name.GetString());
            std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            EXPECT_EQ(TKSutil::checkSum(view), entry.value.GetInt()) << set << "/" << entry.name.GetString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}
