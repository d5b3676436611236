/*
 * Runs the content generator for the tests and keeps one result in memory.
 * GeneratedContent::shared() loads the plan and fills its files through generateOnce, which a test
 * can also call with its own map to get a fresh run.
 */
#include "GeneratedContent.h"

#include "content/core/TextPainter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

std::string contentSourceDir()
{
    const char* root = std::getenv("GDT_SOURCE_DIR");
    return std::string(root ? root : ".") + "/content/sources";
}

std::vector<uint8_t> generateOnce(std::map<std::string, std::vector<uint8_t>>& files, const content::ContentPlan& plan,
                                  const content::ContentPlan::ExistingFile& existing)
{
    std::string work = (std::filesystem::temp_directory_path() / "gdt-content-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's writable buffer.
    if (!::mkdtemp(work.data()))
        throw std::runtime_error("mkdtemp failed");
    content::TextPainter text(GDT_CONTENT_FONT);
    files = plan.generate(text, work, 2, existing);
    std::filesystem::remove_all(work);
    return files.at("serve/GDT/version.dat");
}

const GeneratedContent& GeneratedContent::shared()
{
    // Initialised on the first call only; later calls return the same object.
    static const GeneratedContent content = [] {
        GeneratedContent c{content::ContentPlan::load(contentSourceDir()), {}};
        generateOnce(c.files, c.plan, [](const std::string&) { return std::nullopt; });
        return c;
    }();
    return content;
}

std::string GeneratedContent::text(const std::string& path) const
{
    auto it = files.find(path);
    if (it == files.end()) {
        // Marks the running test as failed but lets it continue with an empty text.
        ADD_FAILURE() << "not generated: " << path;
        return {};
    }
    return std::string(it->second.begin(), it->second.end());
}
