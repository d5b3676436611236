#include "GeneratedContent.h"

#include "content/core/OutputWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

// The same sources must give the same bytes, or every run would make clients download again.
TEST(Determinism, TwoGenerationsGiveIdenticalBytes)
{
    const GeneratedContent& first = GeneratedContent::shared();
    std::map<std::string, std::vector<uint8_t>> second;
    generateOnce(second, first.plan, [](const std::string&) { return std::nullopt; });
    ASSERT_EQ(first.files.size(), second.size());
    for (auto& [path, bytes] : first.files) {
        auto it = second.find(path);
        ASSERT_NE(it, second.end()) << path;
        EXPECT_TRUE(it->second == bytes) << path << " differs between runs";
    }
}

// Writing unchanged bytes again must leave the files alone (same modification time, nothing written).
TEST(Determinism, RewritingUnchangedFilesTouchesNothing)
{
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / "gdt-content-rewrite-test";
    fs::remove_all(root);
    std::map<std::string, std::vector<uint8_t>> files = {{"app/a.png", {1, 2, 3}}, {"serve/GDT/b.json", {'{', '}'}}};
    content::WriteReport first = content::writeTree(root, files);
    EXPECT_EQ(first.written, 2);
    auto stamp = fs::last_write_time(root / "app/a.png");
    fs::last_write_time(root / "app/a.png", stamp - std::chrono::hours(1));
    stamp = fs::last_write_time(root / "app/a.png");

    content::WriteReport again = content::writeTree(root, files);
    EXPECT_EQ(again.written, 0);
    EXPECT_EQ(again.unchanged, 2);
    EXPECT_EQ(fs::last_write_time(root / "app/a.png"), stamp);

    files["app/a.png"] = {9};
    EXPECT_EQ(content::writeTree(root, files).written, 1);
    EXPECT_EQ(content::readFile(root / "app/a.png"), std::vector<uint8_t>{9});
    // No temporary files are left beside the results.
    int entries = 0;
    for (auto& e : fs::recursive_directory_iterator(root))
        entries += e.is_regular_file();
    EXPECT_EQ(entries, 2);
    fs::remove_all(root);
}
