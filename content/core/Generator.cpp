/*
 * Turns loaded content descriptions into a list of jobs and runs them on several threads,
 * collecting the output bytes in memory by path. buildJobs has to run first: it fills the job list
 * and the per-set name lists that catalog and generate read. catalog answers from those lists
 * without running a job. generate gives the jobs a shared Context, whose pictures are drawn on
 * first use and then reused, and adds a version.dat per set once the workers have finished.
 */
#include "content/core/Generator.h"

#include "content/core/AtlasPacker.h"
#include "content/core/BitmapFont.h"
#include "content/core/ContentError.h"
#include "content/core/FixedTexts.h"
#include "content/core/FramePainter.h"
#include "content/core/ImageCodec.h"
#include "content/core/MovieMaker.h"
#include "content/core/SafeName.h"
#include "content/core/TextPainter.h"
#include "content/core/VersionFile.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

namespace content {

namespace {

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool endsWith(const std::string& s, const std::string& suffix)
{
    // The size test comes first because the subtraction is unsigned: a 3-letter name with a
    // 4-letter suffix would wrap to a huge position and make compare throw.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string setPath(const std::string& name, const std::string& set = kMainSet)
{
    return std::string(kServeRoot) + set + "/" + name;
}

std::string appPath(const std::string& name)
{
    return kAppRoot + name;
}

const char* const kFontSource = GDT_CONTENT_FONT;

} // namespace

// State shared by the jobs of one generate call. It refers to the painter and the manifest's
// pictures, so both must outlive it. The vectors get their full size in the constructor: once_flag
// can be neither copied nor moved, and references returned by picture() would dangle if canvases
// were resized.
struct ContentPlan::Context {
    TextPainter& text;
    std::string workDir;
    const std::vector<PictureEntry>& pictures;
    std::vector<std::once_flag> drawn;
    std::vector<Canvas> canvases;

    Context(TextPainter& t, std::string dir, const std::vector<PictureEntry>& p)
        : text(t), workDir(std::move(dir)), pictures(p), drawn(p.size()), canvases(p.size())
    {
    }

    const Canvas& picture(size_t i)
    {
        // A picture can be wanted by its own job and by its atlas job at the same moment. The
        // first caller draws, the others wait and then read the finished canvas. If drawing
        // throws, the flag stays unset and the next caller tries again.
        std::call_once(drawn[i], [&] {
            const PictureEntry& e = pictures[i];
            canvases[i] = paintPicture(text, e.name, e.width, e.height, e.style, e.caption);
        });
        return canvases[i];
    }
};

// The job functions run after this method has returned, so they capture copies and not references
// to locals. The paths stored in a job have to match what its function returns, because catalog
// reports them and generate looks set files up by them.
void ContentPlan::buildJobs()
{
    jobs_.clear();
    setFiles_.clear();
    // Besides building the path, this enters the name in setFiles_, which decides what version.dat
    // covers. Call it once per output file: a second call with the same name and set trips the
    // duplicate check at the end.
    auto inSet = [&](const std::string& name, const std::string& set = kMainSet) {
        requireSafeSetFileName(name, "set file");
        setFiles_[set].push_back(name);
        return setPath(name, set);
    };
    auto textJob = [&](std::vector<std::string> paths, std::vector<std::string> texts) {
        jobs_.push_back({paths, [paths, texts](Context&) {
                             Outputs out;
                             for (size_t i = 0; i < paths.size(); ++i)
                                 out.push_back({paths[i], bytesOf(texts[i])});
                             return out;
                         }});
    };

    // Pictures: each file on its own job; atlases reuse the same drawings.
    for (size_t i = 0; i < manifest_.pictures.size(); ++i) {
        const PictureEntry& e = manifest_.pictures[i];
        std::vector<std::string> paths;
        if (e.placement != Placement::SetFile)
            paths.push_back(appPath(e.name));
        if (e.placement == Placement::SetFile || e.placement == Placement::FrameAndSetFile)
            paths.push_back(inSet(e.name, e.set));
        // The picture is encoded once and the bytes go to each of its paths. The suffix test is
        // case-sensitive, and a name that does not end in ".jpg" is written as PNG.
        jobs_.push_back({paths, [i, paths, jpg = endsWith(e.name, ".jpg")](Context& c) {
                             std::vector<uint8_t> bytes = jpg ? encodeJpg(c.picture(i)) : encodePng(c.picture(i));
                             Outputs out;
                             for (auto& p : paths)
                                 out.push_back({p, bytes});
                             return out;
                         }});
    }
    for (const std::string& atlas : manifest_.atlases) {
        std::vector<size_t> members;
        for (size_t i = 0; i < manifest_.pictures.size(); ++i)
            if (manifest_.pictures[i].atlas == atlas)
                members.push_back(i);
        std::vector<std::string> paths = {appPath(atlas + ".plist"), appPath(atlas + ".png")};
        // Pointers are enough here, since the shared canvases stay in place until generate ends.
        // The weight is the member count, because this job may have to draw all members itself.
        jobs_.push_back({paths, [atlas, members, paths](Context& c) {
                             std::vector<std::pair<std::string, const Canvas*>> frames;
                             for (size_t i : members)
                                 frames.push_back({c.pictures[i].name, &c.picture(i)});
                             PackedAtlas packed = packAtlas(frames);
                             return Outputs{{paths[0], bytesOf(atlasPlist(packed, atlas + ".png"))}, {paths[1], encodePng(packed.texture)}};
                         },
                         static_cast<int>(members.size())});
    }

    for (const FigureSpec& f : figures_) {
        std::vector<std::string> paths = {inSet(f.name + ".json"), inSet(f.name + ".atlas"), inSet(f.name + ".png")};
        if (f.kind == FigureKind::Effect)
            for (const char* ext : {".json", ".atlas", ".png"})
                paths.push_back(appPath(f.name + ext));
        jobs_.push_back({paths, [f, paths](Context&) {
                             FigureFiles files = buildFigure(f);
                             Outputs out;
                             for (size_t i = 0; i < paths.size(); ++i) {
                                 // The content follows from the position in paths, which repeats
                                 // json, atlas, png. For an effect's fifth path i is 4, and 4 % 3
                                 // = 1 selects the atlas text.
                                 std::vector<uint8_t> bytes = i % 3 == 0 ? bytesOf(files.skeletonJson) : i % 3 == 1 ? bytesOf(files.atlasText) : files.pagePng;
                                 out.push_back({paths[i], bytes});
                             }
                             return out;
                         }});
    }

    for (size_t i = 0; i < sounds_.size(); ++i) {
        const SoundEntry& s = sounds_[i];
        std::string path = s.set.empty() ? appPath(s.spec.name) : inSet(s.spec.name, s.set);
        // The index makes the tag differ between sounds, which share one work directory. A
        // 3-second sound gets weight 60.
        jobs_.push_back({{path}, [spec = s.spec, path, i](Context& c) {
                             return Outputs{{path, encodeMp3(synthesize(spec), c.workDir, "sound" + std::to_string(i))}};
                         },
                         static_cast<int>(s.spec.seconds * 20)});
    }

    jobs_.push_back({{appPath("fonts/MTLmr3m.ttf")}, [](Context&) {
                         auto bytes = readSource(kFontSource);
                         return Outputs{{appPath("fonts/MTLmr3m.ttf"), bytesOf(bytes)}};
                     }});
    jobs_.push_back({{appPath("mplus.fnt"), appPath("mplus.png")}, [](Context& c) {
                         BitmapFontFiles font = buildBitmapFont(c.text, "mplus", "mplus.png", 24);
                         return Outputs{{appPath("mplus.fnt"), bytesOf(font.fnt)}, {appPath("mplus.png"), font.pagePng}};
                     }});
    for (const ParticleSpec& p : particles_)
        textJob({p.set.empty() ? appPath(p.name) : inSet(p.name, p.set)}, {particlePlist(p)});
    for (auto& [name, source] : shaderSources())
        textJob({appPath(name)}, {source});
    textJob({appPath("terms.html")}, {termsHtml()});
    // This path and the next are built without inSet, so these files belong to no set and do not
    // affect a version.dat.
    textJob({std::string(kServeRoot) + "GDTNews/index.html"}, {newsHtml()});
    textJob({std::string(kServeRoot) + "info.dat"}, {"{\n    \"maintenance\": \"\",\n    \"version\": 1.0,\n    \"lastinfo\": 1\n}\n"});
    textJob({inSet("GDT_avator.json")}, {master_.avatorJson});
    textJob({inSet("GDT_weapon.json")}, {master_.weaponJson});
    textJob({inSet("GDT_album.json")}, {album_});
    textJob({std::string(kServerRoot) + "battles.json"}, {battles_});
    textJob({std::string(kServerRoot) + "events.json"}, {events_});
    textJob({inSet("GDT_setting.json")}, {"{\n    \"gachaBackground\": \"gacha_bg.png\"\n}\n"});

    for (const auto& [name, text] : maps_)
        textJob({inSet(name)}, {text});
    for (const ScriptSet& set : scriptSets_) {
        textJob({inSet("system.dat", set.name), inSet("scriptDatas.dat", set.name), inSet("scriptPoints.dat", set.name)},
                {set.systemDat, set.scriptDatas, set.scriptPoints});
        for (const ParticleSpec& p : set.particles)
            textJob({inSet(p.name, set.name)}, {particlePlist(p)});
        for (size_t i = 0; i < set.movies.size(); ++i) {
            const MovieSpec& movie = set.movies[i];
            std::string path = inSet(movie.name, set.name);
            // A second of movie weighs 40, twice a second of sound. The tag joins set name and
            // index: the second movie of a set "x" gets "x_movie1".
            jobs_.push_back({{path}, [movie, path, tag = set.name + "_movie" + std::to_string(i)](Context& c) {
                                 return Outputs{{path, encodeMovie(movie, c.workDir, tag)}};
                             },
                             static_cast<int>(movie.seconds * 40)});
        }
        for (const std::string& figure : set.figures) {
            // Script sets list figures by name alone, so they all get the same fixed kind and
            // values here.
            FigureSpec f{figure, FigureKind::Character, {200, 90, 110, 255}, {250, 220, 120, 255}, {}, {}};
            std::vector<std::string> paths = {inSet(figure + ".json", set.name), inSet(figure + ".atlas", set.name), inSet(figure + ".png", set.name)};
            jobs_.push_back({paths, [f, paths](Context&) {
                                 FigureFiles files = buildFigure(f);
                                 return Outputs{{paths[0], bytesOf(files.skeletonJson)}, {paths[1], bytesOf(files.atlasText)}, {paths[2], files.pagePng}};
                             }});
        }
        for (const auto& [atlas, frames] : set.atlases) {
            std::vector<std::string> paths = {inSet(atlas + ".plist", set.name), inSet(atlas + ".png", set.name)};
            jobs_.push_back({paths, [atlas = atlas, frames = frames, paths](Context& c) {
                                 std::vector<Canvas> drawn;
                                 for (const PictureEntry& e : frames)
                                     drawn.push_back(paintPicture(c.text, e.name, e.width, e.height, e.style, e.caption));
                                 // Pointers are taken after drawn is complete, since push_back
                                 // could move the canvases while the vector grows.
                                 std::vector<std::pair<std::string, const Canvas*>> named;
                                 for (size_t i = 0; i < frames.size(); ++i)
                                     named.push_back({frames[i].name, &drawn[i]});
                                 PackedAtlas packed = packAtlas(named);
                                 return Outputs{{paths[0], bytesOf(atlasPlist(packed, atlas + ".png"))}, {paths[1], encodePng(packed.texture)}};
                             }});
        }
    }

    for (auto& [set, names] : setFiles_) {
        // Sorting brings equal names side by side, which adjacent_find needs. Without this check
        // two jobs would write the same map entry in generate, and the one that finished last
        // would win.
        std::sort(names.begin(), names.end());
        auto twice = std::adjacent_find(names.begin(), names.end());
        if (twice != names.end())
            throw ContentError("two sources make the same file \"" + *twice + "\" of the set " + set);
    }
}

ContentCatalog ContentPlan::catalog() const
{
    ContentCatalog c;
    for (const Job& j : jobs_)
        c.paths.insert(j.paths.begin(), j.paths.end());
    // No job lists version.dat, because generate builds it after the jobs, so it is added here.
    for (auto& [set, names] : setFiles_)
        c.paths.insert(setPath("version.dat", set));
    // Indexing alone creates the entry, so an atlas without pictures still appears, with an empty
    // frame list.
    for (const std::string& atlas : manifest_.atlases)
        c.atlasFrames[atlas];
    for (const PictureEntry& p : manifest_.pictures)
        if (!p.atlas.empty()) {
            c.frames.insert(p.name);
            c.atlasFrames[p.atlas].push_back(p.name);
        }
    return c;
}

std::map<std::string, std::vector<uint8_t>> ContentPlan::generate(TextPainter& text, const std::string& workDir, int threads,
                                                                  const ExistingFile& existing) const
{
    Context context(text, workDir, manifest_.pictures);
    std::map<std::string, std::vector<uint8_t>> files;
    std::mutex mutex;
    std::vector<size_t> order(jobs_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Heaviest first: weights 0, 60, 12 run as 60, 12, 0. Jobs of equal weight keep the order in
    // which they were built.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return jobs_[a].weight > jobs_[b].weight; });
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    auto worker = [&] {
        for (;;) {
            // fetch_add gives a number to one worker alone, so no job runs twice. The number is a
            // position in order, not in jobs_.
            size_t i = next.fetch_add(1);
            if (i >= jobs_.size())
                return;
            try {
                Outputs out = jobs_[order[i]].run(context);
                // Locked after run, so that drawing and encoding stay parallel and just the merge
                // is serialized.
                std::lock_guard lock(mutex);
                for (auto& [path, bytes] : out)
                    files[path] = std::move(bytes);
            } catch (...) {
                // An exception leaving a thread function would end the program, so the first one
                // is kept and rethrown on the calling thread after the joins.
                std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                // Moving the counter past the last job lets the other workers stop after the job
                // they are on.
                next = jobs_.size();
            }
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < std::max(threads, 1); ++t)
        pool.emplace_back(worker);
    for (auto& t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);

    // A set's version rises only when its file list or any file's bytes changed.
    for (auto& [set, names] : setFiles_) {
        std::map<std::string, std::vector<uint8_t>> setFiles;
        for (const std::string& name : names)
            setFiles[name] = files.at(setPath(name, set));
        // setFiles holds the new bytes, while existing supplies the previous ones. existing is
        // called on the calling thread after the workers have ended, so it need not be
        // thread-safe.
        int version = nextSetVersion(setFiles, existing(setPath("version.dat", set)),
                                     [&, set = set](const std::string& name) { return existing(setPath(name, set)); });
        SceneFiles scenes;
        const SceneFiles* sceneMode = nullptr;
        for (const ScriptSet& s : scriptSets_)
            if (s.name == set) {
                // sceneMode stays null for a set without a matching script set. It points into
                // scenes, which must live until versionDat returns.
                scenes = {s.unique, s.require};
                sceneMode = &scenes;
            }
        // Added to files and not to setFiles, so version.dat does not list itself.
        files[setPath("version.dat", set)] = bytesOf(versionDat(version, setFiles, sceneMode));
    }
    return files;
}

} // namespace content
