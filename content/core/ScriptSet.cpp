/*
 * Builds one story set from its source folder and stops with a ContentError when a check on its
 * parts fails. The loader first gathers in one set, `available`, the names that may be referred
 * to, taken from the pictures, extras and sounds. It then holds the names in system.json and in
 * the scene scripts against that set. Scene texts are scanned for structure and references, joined
 * into one block and indexed by byte offsets. The scans then serve the search for splice loops,
 * the check of names and the gathering of each scene's downloads. Announced scenes come last,
 * because they are compared with the scenes already loaded.
 */
#include "content/core/ScriptSet.h"

#include "content/core/ContentError.h"
#include "content/core/SafeName.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace content {

namespace {

// Binary mode keeps the bytes as they are on disk, with no line end translated, so the offsets
// computed for the scenes count real file bytes. A file that cannot be opened throws, which makes
// every source read without a prior exists() test mandatory.
std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ContentError("cannot read the source " + path.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What one scene refers to. Each splice is also entered in `calls`, so `splices` is a subset that
// marks which calls are expanded in place.
struct SceneScan {
    std::set<std::string> files;
    std::set<std::string> calls;
    std::set<std::string> splices; // calls with "clearAfter" false: expanded in place when loaded
};

// Command lines name files under these keys; "call" names other scenes.
SceneScan scanScene(const std::string& scene, const std::string& text)
{
    // An empty text is refused as well. The loader relies on this: a scene's last byte offset is
    // the size minus one, which would fall before its first byte if the text were empty.
    if (text.empty() || text.back() != '\n')
        throw ContentError("scene " + scene + " must end with a line break (text after the last one is never read)");
    SceneScan scan;
    std::istringstream in(text);
    std::string line;
    int number = 0, ifDepth = 0;
    bool inSelect = false;
    int labels = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string where = "scene " + scene + " line " + std::to_string(number);
        // rfind with position 0 tests the start of the line only, so "@@" further along is plain
        // text.
        if (line.rfind("@@", 0) != 0)
            continue;
        size_t brace = line.find('{');
        // The name is what stands between "@@" and the brace, untrimmed. For @@call{"id":"a"} the
        // brace is at 6, so substr(2, 4) gives "call". The brace cannot be before 2 because the
        // line starts with "@@", so the subtraction does not wrap.
        std::string command = line.substr(2, brace == std::string::npos ? std::string::npos : brace - 2);
        rapidjson::Document params;
        if (brace != std::string::npos) {
            std::string json = line.substr(brace);
            // Parse takes one JSON value and reports an error for anything but white space after
            // it, so trailing words on a command line are refused too.
            params.Parse(json.c_str(), json.size());
            if (params.HasParseError() || !params.IsObject())
                throw ContentError(where + ": the parameters of @@" + command + " are not one JSON object");
        } else {
            // A command without parameters gets an empty object, because the HasMember calls below
            // need an object to work on.
            params.SetObject();
        }
        if (command == "external")
            throw ContentError(where + ": @@external stops the story with no way to resume it");
        if (command == "if")
            ++ifDepth;
        // The depth falls only for @@endif, since && skips the decrement for other commands.
        // Testing at once catches an @@endif that comes before its @@if, which a comparison of
        // totals at the end would miss.
        if (command == "endif" && --ifDepth < 0)
            throw ContentError(where + ": @@endif without @@if");
        // Labels are counted from the latest @@select, so labels of an earlier selection cannot
        // satisfy the @@endselect check.
        if (command == "select") {
            inSelect = true;
            labels = 0;
        }
        if (command == "selectlabel")
            ++labels;
        if (command == "endselect") {
            if (!inSelect || labels == 0)
                throw ContentError(where + ": @@endselect needs a @@select with at least one @@selectlabel");
            inSelect = false;
        }
        // Values that are empty or not strings name no file and are passed over without an error.
        for (const char* key : {"file", "faceFile", "pattern"})
            if (params.HasMember(key) && params[key].IsString() && params[key].GetStringLength() > 0)
                scan.files.insert(params[key].GetString());
        // The target scene stands under "id" in @@call but under "call" in @@selectlabel. Both
        // keys are optional here.
        if ((command == "call" || command == "selectlabel") && params.HasMember(command == "call" ? "id" : "call")) {
            const auto& target = params[command == "call" ? "id" : "call"];
            // A target containing "${" is not a literal scene name, so it is neither checked nor
            // followed when downloads are gathered.
            if (target.IsString() && std::string(target.GetString()).find("${") == std::string::npos) {
                scan.calls.insert(target.GetString());
                // Without "clearAfter" a call is no splice. When the key is present, anything but
                // a true boolean makes it one, so a string or a number counts like false.
                bool splice = command == "call" && params.HasMember("clearAfter") &&
                              !(params["clearAfter"].IsBool() && params["clearAfter"].GetBool());
                if (splice)
                    scan.splices.insert(target.GetString());
            }
        }
    }
    if (ifDepth != 0)
        throw ContentError("scene " + scene + ": @@if without @@endif");
    if (inSelect)
        throw ContentError("scene " + scene + ": @@select without @@endselect");
    return scan;
}

// A composite picture "base+++a_b.png" is made when the set has the base image
// "base+0_a.png" and the atlas "base.plist" of the other parts.
bool compositeMade(const std::string& name, const std::set<std::string>& available)
{
    // For "hero+++a_b.png" the mark is at 4 and the base is "hero". The first part runs from 7 to
    // the "_" at 8, giving "a", so the set must have "hero+0_a.png" and "hero.plist". With a
    // single part, as in "hero+++a.png", the dot ends it instead.
    size_t mark = name.find("+++");
    if (mark == std::string::npos)
        return false;
    std::string base = name.substr(0, mark);
    size_t end = name.find_first_of("_.", mark + 3);
    std::string first = name.substr(mark + 3, end == std::string::npos ? std::string::npos : end - mark - 3);
    return available.count(base + "+0_" + first + ".png") && available.count(base + ".plist");
}

// Tests presence, not type, and reports the first key that is absent. The value passed in must
// already be a JSON object.
void requireMembers(const rapidjson::Value& object, std::initializer_list<const char*> keys, const std::string& where)
{
    for (const char* key : keys)
        if (!object.HasMember(key))
            throw ContentError(where + " lacks \"" + key + "\"");
}

} // namespace

// `folder` is the set's own directory; `name` is not appended to it but labels the set and its
// error messages. The order of the steps matters: pictures are registered before the extras that
// use them as textures, and `available` must be complete before system.json and the scenes are
// checked.
ScriptSet loadScriptSet(const std::string& folder, const std::string& name)
{
    namespace fs = std::filesystem;
    requireSafeSetFileName(name, "script set");
    ScriptSet set;
    set.name = name;
    fs::path root(folder);

    Manifest pictures = parseManifest(readText(root / "pictures.txt"), name + "/pictures.txt");
    std::set<std::string> available;
    for (PictureEntry& p : pictures.pictures) {
        if (p.placement == Placement::Frame) {
            // Frames of the set's own atlas: found by frame name, the atlas is the set file.
            requireSafeSetFileName(p.atlas + ".plist", "atlas");
            // Only the .plist name becomes available, which is what compositeMade looks for. The
            // frame's own name is not added, so it does not by itself let a scene name that frame
            // as a file.
            set.atlases[p.atlas].push_back(p);
            available.insert(p.atlas + ".plist");
            continue;
        }
        if (p.placement != Placement::SetFile)
            throw ContentError(name + "/pictures.txt: story pictures are set files (\"gdt\" lines) or frames of the set's atlases");
        set.pictures.push_back(p);
    }
    // This has to run before extras.txt is read, because a particle line looks its texture up in
    // `available`.
    for (auto& p : set.pictures)
        available.insert(p.name);
    if (fs::exists(root / "extras.txt")) {
        std::istringstream in(readText(root / "extras.txt"));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string kind, file;
            // Blank lines and "#" comments are skipped before any word is extracted, otherwise
            // they would fail the two-word test below.
            if (line.empty() || line[0] == '#')
                continue;
            if (!(words >> kind >> file))
                throw ContentError(name + "/extras.txt: expected \"KIND NAME ...\"");
            if (kind == "movie") {
                MovieSpec movie;
                movie.name = file;
                // The length must be above 0 and at most 30: 30 passes, while 0, 30.5 or a word
                // that is no number throws.
                if (!(words >> movie.seconds) || movie.seconds <= 0 || movie.seconds > 30)
                    throw ContentError(name + "/extras.txt: a movie needs its length in seconds (up to 30)");
                requireSafeSetFileName(file, "movie");
                set.movies.push_back(movie);
                available.insert(file);
            } else if (kind == "particle") {
                ParticleSpec particle;
                particle.name = file;
                std::string style;
                // The lookup sees the pictures and the extras lines already read, so whatever a
                // particle refers to must come before it.
                if (!(words >> particle.texture) || !available.count(particle.texture))
                    throw ContentError(name + "/extras.txt: particle " + file + " needs a texture that pictures.txt makes");
                // The style word is optional. Without it the particle keeps the defaults of
                // ParticleSpec and only its name and texture are set.
                if (words >> style && style == "rain") {
                    // Drops falling from the top edge across the whole width.
                    particle.maxParticles = 160;
                    particle.angle = 270;
                    particle.angleVariance = 4;
                    particle.speed = 420;
                    particle.speedVariance = 60;
                    particle.gravityY = -200;
                    particle.sourceVarianceX = 500;
                    particle.sourceVarianceY = 0;
                    particle.lifespan = 1.8;
                    particle.startSize = 14;
                    particle.finishSize = 12;
                    particle.start[0] = 0.7, particle.start[1] = 0.8, particle.start[2] = 1.0, particle.start[3] = 0.8;
                    particle.finish[0] = 0.7, particle.finish[1] = 0.8, particle.finish[2] = 1.0, particle.finish[3] = 0.3;
                    particle.blendDestination = 771;
                }
                requireSafeSetFileName(file, "particle");
                set.particles.push_back(particle);
                available.insert(file);
            } else if (kind == "figure") {
                // The name is written without an extension and tested with ".json" added. The
                // .json and .atlas become names a scene may use; the .png page is not among them
                // and reaches the downloader through `unique` below.
                requireSafeSetFileName(file + ".json", "figure");
                set.figures.push_back(file);
                available.insert(file + ".atlas");
                available.insert(file + ".json");
            } else {
                throw ContentError(name + "/extras.txt: unknown kind \"" + kind + "\"");
            }
        }
    }
    // Names scenes use on purpose although the set does not make them (a story going on
    // without a missing file).
    std::set<std::string> absent;
    // Each line is taken whole as one name, spaces included. The names excuse a scene from the
    // file check and are left out of its download list.
    if (fs::exists(root / "absent.txt")) {
        std::istringstream in(readText(root / "absent.txt"));
        std::string line;
        while (std::getline(in, line))
            if (!line.empty() && line[0] != '#')
                absent.insert(line);
    }
    {
        // Unlike extras.txt and absent.txt this file must exist, even if it holds only comments,
        // because readText throws when it cannot be opened.
        std::istringstream in(readText(root / "sounds.txt"));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string place;
            SoundSpec s;
            if (line.empty() || line[0] == '#')
                continue;
            // All five fields must be readable. For example "gdt bell.ogg chime 440 1.5" has the
            // right shape, and a line ending after the pitch throws.
            if (!(words >> place >> s.name >> s.kind >> s.pitch >> s.seconds) || place != "gdt")
                throw ContentError(name + "/sounds.txt: expected \"gdt name kind pitch seconds\"");
            requireSafeSetFileName(s.name, "sound");
            available.insert(s.name);
            set.sounds.push_back(s);
        }
    }

    // "system.dat" must carry every member; the launcher refuses a file that lacks one.
    std::string system = readText(root / "system.json");
    // The document is parsed for checking only. What the set carries is the text as read, so its
    // formatting and key order stay as written.
    rapidjson::Document d;
    d.Parse(system.c_str(), system.size());
    if (d.HasParseError() || !d.IsObject())
        throw ContentError(name + "/system.json is not a JSON object");
    // The lookups by name below depend on this check, since RapidJSON's operator[] asserts when a
    // member is not there.
    requireMembers(d, {"width", "height", "imageLayer", "textLayer", "icon", "select"}, name + "/system.json");
    std::set<std::string> systemFiles;
    for (auto& layer : d["textLayer"].GetArray()) {
        requireMembers(layer, {"id", "fontName", "x", "y", "layerWidth", "layerHeight", "width", "height", "fontSize", "fontColor",
                               "borderColor", "alreadyFontColor", "paddingLeft", "paddingTop", "background", "label", "face", "icon"},
                       name + "/system.json text layer");
        // A background image is optional: a missing, empty or non-string value means no file is
        // needed.
        const auto& bg = layer["background"];
        if (bg.HasMember("image") && bg["image"].IsString() && bg["image"].GetStringLength())
            systemFiles.insert(bg["image"].GetString());
    }
    for (auto& icon : d["icon"].GetArray())
        for (auto& image : icon["images"].GetArray())
            systemFiles.insert(image.GetString());
    if (d["select"].HasMember("image") && d["select"]["image"].IsString())
        systemFiles.insert(d["select"]["image"].GetString());
    set.systemDat = system;

    std::vector<fs::path> sceneFiles;
    for (auto& entry : fs::directory_iterator(root / "scenes"))
        if (entry.path().extension() == ".txt")
            sceneFiles.push_back(entry.path());
    // directory_iterator gives no fixed order. Sorting keeps the joined text, and with it every
    // offset, the same from one run to the next.
    std::sort(sceneFiles.begin(), sceneFiles.end());
    std::map<std::string, SceneScan> scans;
    rapidjson::Document points(rapidjson::kObjectType);
    for (const fs::path& file : sceneFiles) {
        std::string scene = file.stem().string();
        std::string text = readText(file);
        scans[scene] = scanScene(scene, text);
        set.scenes.insert(scene);
        // Offsets of the scene's first and last byte, both inclusive.
        rapidjson::Value range(rapidjson::kArrayType);
        // With a first scene of 10 bytes and a second of 5, the ranges are [0, 9] and [10, 14].
        // The start must be taken before the text is appended and the end after it.
        range.PushBack(static_cast<uint64_t>(set.scriptDatas.size()), points.GetAllocator());
        set.scriptDatas += text;
        range.PushBack(static_cast<uint64_t>(set.scriptDatas.size() - 1), points.GetAllocator());
        // The key is copied into the document's allocator, because `scene` is gone after this turn
        // of the loop while `points` is written out later. AddMember moves `range`, which must not
        // be used afterwards.
        points.AddMember(rapidjson::Value(scene.c_str(), points.GetAllocator()), range, points.GetAllocator());
    }
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 4);
    // Keeps each pair of offsets on one line, while the scenes themselves are indented one below
    // the other.
    writer.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    points.Accept(writer);
    set.scriptPoints = std::string(buffer.GetString(), buffer.GetSize()) + "\n";

    // absent.txt does not help here: it excuses names in scenes, not those in system.json.
    for (const std::string& f : systemFiles)
        if (!available.count(f))
            throw ContentError(name + "/system.json names \"" + f + "\", which the set does not make");
    // The list is filled by appending without looking for duplicates, so a texture shared by two
    // particles appears twice.
    set.unique = {"system.dat", "scriptDatas.dat", "scriptPoints.dat"};
    set.unique.insert(set.unique.end(), systemFiles.begin(), systemFiles.end());
    // Files no scene line names but the named ones need: skeleton pages, atlas pages, particle
    // textures, the base pictures of composites.
    for (const std::string& figure : set.figures)
        for (const char* ext : {".json", ".atlas", ".png"})
            set.unique.push_back(figure + ext);
    // The .png page is listed here although it never entered `available`: the frames need it, but
    // no scene names it through that set.
    for (auto& [atlas, frames] : set.atlases) {
        set.unique.push_back(atlas + ".plist");
        set.unique.push_back(atlas + ".png");
    }
    for (const ParticleSpec& particle : set.particles)
        set.unique.push_back(particle.texture);
    // The test is for any "+", which covers base pictures such as "hero+0_a.png".
    for (const PictureEntry& p : set.pictures)
        if (p.name.find('+') != std::string::npos)
            set.unique.push_back(p.name);

    // A splice that reaches its own scene again would expand for ever.
    for (auto& [scene, scan] : scans) {
        std::set<std::string> seen;
        // The walk starts from the scenes spliced in, not from the scene itself, so meeting the
        // scene again proves a loop. If a splices b and b splices a, then b is taken, a is added,
        // and taking a throws.
        std::vector<std::string> todo(scan.splices.begin(), scan.splices.end());
        while (!todo.empty()) {
            std::string s = todo.back();
            todo.pop_back();
            if (s == scene)
                throw ContentError("scene " + scene + " splices itself in (\"clearAfter\": false calls loop)");
            // `seen` ends loops that do not pass through the starting scene; they are reported
            // when one of their own members is the start. The count test comes before scans[s],
            // because operator[] would insert an entry for an unknown name.
            if (!seen.insert(s).second || !scans.count(s))
                continue;
            todo.insert(todo.end(), scans[s].splices.begin(), scans[s].splices.end());
        }
    }
    for (auto& [scene, scan] : scans) {
        for (const std::string& f : scan.files)
            if (!available.count(f) && !absent.count(f) && !compositeMade(f, available))
                throw ContentError("scene " + scene + " names \"" + f + "\", which the set " + name + " does not make");
        for (const std::string& c : scan.calls)
            if (!scans.count(c))
                throw ContentError("scene " + scene + " calls \"" + c + "\", which the set " + name + " does not hold");
        // A scene downloads its own files and those of every scene it can reach.
        std::set<std::string> files, seen{scene};
        std::vector<std::string> todo{scene};
        while (!todo.empty()) {
            std::string s = todo.back();
            todo.pop_back();
            for (const std::string& f : scans[s].files)
                if (!absent.count(f))
                    files.insert(f);
            for (const std::string& c : scans[s].calls)
                if (seen.insert(c).second)
                    todo.push_back(c);
        }
        // The copy from a std::set makes the list sorted and free of duplicates. A composite stays
        // in it under the name the scene uses.
        set.require[scene] = std::vector<std::string>(files.begin(), files.end());
    }
    // Scenes announced to the downloader before their text is written (optional file): the
    // client fetches their files and finds no text, so the story passes straight on.
    if (fs::exists(root / "announced.txt")) {
        std::istringstream in(readText(root / "announced.txt"));
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream words(line);
            std::string scene, file;
            words >> scene;
            // The second test catches a repeated line, since each announced scene is entered in
            // `require` just below.
            if (scans.count(scene) || set.require.count(scene))
                throw ContentError(name + "/announced.txt: \"" + scene + "\" is listed twice or has a text");
            requireSafeSetFileName(scene, "announced scene");
            // operator[] creates the entry, so a scene announced without files still gets an empty
            // list. The scene is added neither to `scenes` nor to the script offsets.
            std::vector<std::string>& files = set.require[scene];
            while (words >> file) {
                // The rule is stricter than for scenes: neither absent.txt nor the composite rule
                // is consulted, so the name must be in `available` itself.
                if (!available.count(file))
                    throw ContentError(name + "/announced.txt names \"" + file + "\", which the set does not make");
                files.push_back(file);
            }
        }
    }
    return set;
}

} // namespace content
