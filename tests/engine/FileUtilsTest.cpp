#include "engine/FileUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using namespace engine;
namespace fs = std::filesystem;

namespace {

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("gdt-files-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "res");
        files.reset();
        files.setResourceRoot((root / "res").string());
    }
    void TearDown() override
    {
        files.reset();
        fs::remove_all(root);
    }
    std::string put(const fs::path& relative, const std::string& bytes)
    {
        fs::path p = root / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    fs::path root;
    FileUtils& files = FileUtils::shared();
};

} // namespace

// A story adds its data directory in front, finds its files there before the application's,
// and after removing it the application's copy is found again.
TEST_F(FileUtilsTest, SearchPathsResolveInOrder)
{
    put("res/bg.png", "app");
    put("res/only-app.txt", "x");
    std::string story = put("story/bg.png", "story");
    put("res/sub/bg.png", "sub");

    EXPECT_EQ(files.readFile("bg.png"), "app");
    files.addSearchPath((root / "story").string(), true);
    EXPECT_EQ(files.fullPathForFilename("bg.png"), story);
    EXPECT_EQ(files.readFile("only-app.txt"), "x");

    files.addSearchPath("sub", true);  // relative: under the resource root
    EXPECT_EQ(files.readFile("bg.png"), "sub");
    EXPECT_EQ(files.searchPaths().front(), "sub/");

    files.removeSearchPath("sub");
    files.removeSearchPath((root / "story").string());
    EXPECT_EQ(files.readFile("bg.png"), "app");

    EXPECT_EQ(files.fullPathForFilename("missing.png"), "");
    EXPECT_FALSE(files.isFileExist("missing.png"));
    EXPECT_EQ(files.readFile("missing.png"), "");
    EXPECT_EQ(files.fullPathForFilename(""), "");
    // A directory is not a file.
    EXPECT_EQ(files.fullPathForFilename("sub"), "");
    // Absolute names pass through only when they exist.
    EXPECT_EQ(files.fullPathForFilename(story), story);
    EXPECT_EQ(files.fullPathForFilename((root / "nope").string()), "");

    // A file that appears later is found: misses are not remembered.
    put("res/late.dat", "late");
    EXPECT_EQ(files.readFile("late.dat"), "late");
}

TEST_F(FileUtilsTest, DirectoriesAreCreatedAndRemoved)
{
    fs::path writable = root / "w" / "deep";
    ASSERT_TRUE(files.setWritablePath(writable.string()));
    EXPECT_TRUE(fs::is_directory(writable));
    EXPECT_EQ(files.writablePath(), writable.string() + "/");
    ASSERT_TRUE(files.setLibraryPath((root / "lib").string()));
    EXPECT_EQ(files.libraryPath(), (root / "lib").string() + "/");
    EXPECT_FALSE(files.setWritablePath(""));

    put("lib/GDT/a.png", "a");
    files.addSearchPath(files.libraryPath() + "GDT");
    EXPECT_TRUE(files.isFileExist("a.png"));
    EXPECT_TRUE(FileUtils::removeDirectoryTree(files.libraryPath() + "GDT"));
    EXPECT_FALSE(fs::exists(root / "lib" / "GDT"));
    EXPECT_FALSE(files.isFileExist("a.png"));  // no stale cached path
}

// Replacing a file leaves no temp file behind, and a failed write leaves the old bytes.
TEST_F(FileUtilsTest, AtomicWriteReplacesWhole)
{
    std::string path = (root / "w" / "config.dat").string();
    ASSERT_TRUE(FileUtils::writeFileAtomic(path, "first"));
    ASSERT_TRUE(FileUtils::writeFileAtomic(path, std::string("sec\0nd", 6)));
    bool ok = false;
    EXPECT_EQ(FileUtils::readFileAt(path, &ok), std::string("sec\0nd", 6));
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "w"), fs::directory_iterator()), 1);

    // The target is a directory: the rename fails and nothing is left over.
    fs::create_directories(root / "w" / "dir.dat" / "x");
    EXPECT_FALSE(FileUtils::writeFileAtomic((root / "w" / "dir.dat").string(), "y"));
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "w"), fs::directory_iterator()), 2);
    EXPECT_FALSE(FileUtils::writeFileAtomic(path + "/", "y"));
    EXPECT_EQ(FileUtils::readFileAt((root / "nothing").string(), &ok), "");
    EXPECT_FALSE(ok);
}

// A pipe or device given as the target is written through, never replaced by a plain file.
TEST_F(FileUtilsTest, AtomicWriteKeepsAPipeAPipe)
{
    fs::create_directories(root / "p");
    std::string fifo = (root / "p" / "out").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reading end is open before the write, so neither side blocks and a wrong rename fails
    // the checks instead of hanging.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(FileUtils::writeFileAtomic(fifo, "through the pipe"));
    char buffer[64] = {};
    ssize_t got = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    std::string received(buffer, got > 0 ? static_cast<size_t>(got) : 0);
    EXPECT_EQ(received, "through the pipe");
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "p"), fs::directory_iterator()), 1);
}

TEST(FileUtilsPathTest, ConfinedRelativePaths)
{
    for (const char* good : {"a.png", "GDT/a.png", "story/01/bg.png", "./a", "a..b"})
        EXPECT_TRUE(FileUtils::isConfinedRelativePath(good)) << good;
    for (const char* bad : {"", "/etc/passwd", "../a", "a/../../b", "a/..", "a//b", "a\\b", "dir/"})
        EXPECT_FALSE(FileUtils::isConfinedRelativePath(bad)) << bad;
    EXPECT_FALSE(FileUtils::isConfinedRelativePath(std::string_view("a\0b", 3)));
}

// A relative directory flag is taken from the working directory once: full paths stay right
// after the working directory changes (an atlas reads its texture from its own folder).
TEST_F(FileUtilsTest, RelativeDirectoriesBecomeAbsolute)
{
    put("res/atlas.plist", "x");
    const fs::path before = fs::current_path();
    fs::current_path(root);
    files.setResourceRoot("res");
    ASSERT_TRUE(files.setWritablePath("state"));
    fs::current_path(before);
    EXPECT_EQ(files.fullPathForFilename("atlas.plist"), (root / "res" / "atlas.plist").string());
    EXPECT_EQ(files.writablePath(), (root / "state").string() + "/");
}
