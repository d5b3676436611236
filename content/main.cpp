// gdt-content: writes the application's resources and the content server's files from content/sources.
//   gdt-content --out DIR [--sources DIR] [--jobs N]
//   gdt-content check --source CLIENT_ROOT [--sources DIR]
#include "content/core/AssetCheck.h"
#include "content/core/ContentError.h"
#include "content/core/Generator.h"
#include "content/core/OutputWriter.h"
#include "content/core/TextPainter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

int usage()
{
    std::cerr << "usage: gdt-content --out DIR [--sources DIR] [--jobs N]\n"
                 "       gdt-content check --source CLIENT_ROOT [--sources DIR]\n";
    // Exit status 2 marks wrong usage; 1 is kept for failures and missing assets.
    return 2;
}

// Compares the names the client asks for with the plan's catalogue, so no content has to be
// generated for a check.
int runCheck(const std::string& sources, const std::string& clientRoot)
{
    content::ContentPlan plan = content::ContentPlan::load(sources);
    content::ContentCatalog catalog = plan.catalog();
    auto references = content::findAssetReferences(clientRoot, content::clientSourceFolders());
    // The ignore list is read from the sources folder, so --sources changes it together with the
    // plan.
    auto ignored = content::parseIgnoreList(content::readSource(sources + "/check-ignore.txt"));
    auto missing = content::missingAssets(catalog, references, ignored);
    for (const auto& m : missing)
        std::cout << "missing: " << m.name << " (" << m.file << ":" << m.line << ")\n";
    if (!missing.empty()) {
        std::cout << missing.size() << " asset name(s) asked for by the client are not in the content\n";
        return 1;
    }
    std::cout << "all " << references.size() << " asset references found in the content\n";
    return 0;
}

int runGenerate(const std::string& sources, const std::filesystem::path& out, int jobs)
{
    auto start = std::chrono::steady_clock::now();
    // Loaded before the output folder is created, so sources that fail to load leave no new folder
    // behind.
    content::ContentPlan plan = content::ContentPlan::load(sources);
    std::filesystem::create_directories(out);
    // mkdtemp replaces the six X in place, which is why it gets the string's own writable buffer.
    // The unique name keeps runs with the same output folder apart.
    std::string work = (out / ".gdt-content-work-XXXXXX").string();
    if (!::mkdtemp(work.data()))
        throw content::ContentError("cannot create a work folder in " + out.string());
    std::map<std::string, std::vector<uint8_t>> files;
    // The work folder must also go when generating fails. The exception is then passed on to main,
    // and writeTree is not reached.
    try {
        content::TextPainter text(GDT_CONTENT_FONT);
        // The callback gives generate the bytes of earlier output. This has to happen before
        // writeTree puts the new files in the same place.
        files = plan.generate(text, work, jobs, [&](const std::string& path) { return content::readFile(out / path); });
    } catch (...) {
        std::filesystem::remove_all(work);
        throw;
    }
    std::filesystem::remove_all(work);
    content::WriteReport report = content::writeTree(out, files);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    size_t bytes = 0;
    // Counts all generated bytes, including those of files reported as unchanged.
    for (auto& [path, data] : files)
        bytes += data.size();
    std::printf("gdt-content: %zu files (%zu bytes), %d written, %d unchanged, %.1f s\n", files.size(), bytes, report.written,
                report.unchanged, seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out, sources = GDT_CONTENT_SOURCES, clientRoot;
    bool check = false;
    // hardware_concurrency may return 0 when the number is unknown; the lower bound of 2 covers
    // that.
    int jobs = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i on to the value, so the loop does not read it again as an option. Whatever
        // follows is taken, even another option: in "--out --jobs" the folder is "--jobs".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw content::ContentError(a + " needs a value");
            return argv[++i];
        };
        try {
            // "check" counts only as the first argument; anywhere else it ends in the usage text.
            // For --jobs, atoi turns text without a number into 0, which is raised to 1.
            if (a == "check" && i == 1)
                check = true;
            else if (a == "--out")
                out = value();
            else if (a == "--sources")
                sources = value();
            else if (a == "--source")
                clientRoot = value();
            else if (a == "--jobs")
                jobs = std::max(1, std::atoi(value().c_str()));
            else
                return usage();
        } catch (const content::ContentError& e) {
            std::cerr << "gdt-content: " << e.what() << "\n";
            return usage();
        }
    }
    // Required options are tested only after the whole command line is read, so their order does
    // not matter. Errors thrown by the work itself end with status 1.
    try {
        if (check)
            return clientRoot.empty() ? usage() : runCheck(sources, clientRoot);
        return out.empty() ? usage() : runGenerate(sources, out, jobs);
    } catch (const std::exception& e) {
        std::cerr << "gdt-content: " << e.what() << "\n";
        return 1;
    }
}
