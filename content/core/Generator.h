#pragma once

#include "content/core/Manifest.h"
#include "content/core/MasterData.h"
#include "content/core/Particles.h"
#include "content/core/ScriptSet.h"
#include "content/core/SoundSynth.h"
#include "content/core/SpineFigure.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace content {

class TextPainter;

// Output paths are relative to the --out folder: "app/..." (application resources) and
// "serve/..." (content server root: "info.dat", "GDT/...", "GDTNews/index.html") and "server/..."
// (read by the reference server only).
inline constexpr const char* kAppRoot = "app/";
inline constexpr const char* kServeRoot = "serve/";
// What only the reference server reads (the battle catalog, with the answers): never served.
inline constexpr const char* kServerRoot = "server/";
inline constexpr const char* kMainSet = "GDT";

struct SoundEntry {
    std::string set; // content set folder, or empty for the application resources
    SoundSpec spec;
};

// Every name the content provides, without drawing or encoding anything.
struct ContentCatalog {
    std::set<std::string> paths;  // all output paths ("app/x.png", "serve/GDT/y.json")
    std::set<std::string> frames; // every atlas frame name
    std::map<std::string, std::vector<std::string>> atlasFrames;
};

// The sources read and checked, and the list of what they produce.
class ContentPlan {
public:
    static ContentPlan load(const std::string& sourceDir);

    ContentCatalog catalog() const;

    using ExistingFile = std::function<std::optional<std::vector<uint8_t>>(const std::string& path)>;
    // Draws and encodes everything, on `threads` workers. `existing` reads the previous output,
    // which decides whether a set's version must be raised.
    std::map<std::string, std::vector<uint8_t>> generate(TextPainter& text, const std::string& workDir, int threads,
                                                         const ExistingFile& existing) const;

    const Manifest& manifest() const { return manifest_; }
    const std::vector<FigureSpec>& figures() const { return figures_; }
    const std::vector<SoundEntry>& sounds() const { return sounds_; }
    const std::vector<ScriptSet>& scriptSets() const { return scriptSets_; }

private:
    struct Context;
    using Outputs = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
    struct Job {
        std::vector<std::string> paths;
        std::function<Outputs(Context&)> run;
        int weight = 0; // slow jobs start first so that none of them runs alone at the end
    };
    void buildJobs();

    std::string sourceDir_;
    Manifest manifest_;
    MasterData master_;
    std::vector<FigureSpec> figures_;
    std::vector<SoundEntry> sounds_;
    std::vector<ParticleSpec> particles_;
    std::vector<Job> jobs_;
    std::vector<ScriptSet> scriptSets_;
    std::vector<std::pair<std::string, std::string>> maps_; // quest map file name, text
    std::string album_;
    std::string battles_; // the server's battle catalog
    std::string events_;  // the server's event catalog
    std::map<std::string, std::vector<std::string>> setFiles_; // set → names inside serve/<set>/, for its version.dat
};

// Reads a whole source file or throws ContentError.
std::string readSource(const std::string& path);

std::vector<SoundEntry> parseSounds(const std::string& text, const std::string& sourceName);

} // namespace content
