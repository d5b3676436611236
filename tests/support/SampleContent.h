#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// The sample content gdt-content writes at build time (app/ and serve/), shared read-only by
// the tests of a build; a test target gets it built with gdt_test_uses_sample().
std::filesystem::path sampleContentDir();

// A small content folder written by the test itself: master data for characters 1 and 2 and
// weapon 101, info.dat, a news page, and a starter kit file.
struct StarterContent {
    // The kit every new account gets unless a test names its own.
    static const char* const kDefaultStarter;

    explicit StarterContent(const std::filesystem::path& root, const std::string& starterJson = kDefaultStarter);
    std::filesystem::path contentDir;
    std::filesystem::path starterFile;
};

} // namespace testsupport
