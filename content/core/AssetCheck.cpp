/*
 * Finds asset names in source text and reports those the content catalog does not provide.
 * findAssetReferences walks the source folders and passes each line to assetLiterals, which keeps
 * the string literals that look like asset names. missingAssets then tests these references
 * against the catalog, as a family when the name holds a "%" and as a single name otherwise.
 * Results travel as return values, and the ignore list is passed in by the caller.
 */
#include "content/core/AssetCheck.h"

#include "content/core/Generator.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace content {

namespace {

const char* const kExtensions[] = {".png", ".jpg", ".plist", ".mp3", ".json", ".atlas", ".fnt", ".fsh", ".ttf", ".html", ".dat"};

// Accepts 1 to 200 characters from a narrow set, ending in a known extension. Spaces and colons
// are refused, which drops sentences and full URLs. The comparison is case-sensitive, so "a.PNG"
// does not count.
bool looksLikeAssetName(const std::string& s)
{
    if (s.empty() || s.size() > 200 || s[0] == '_' || s[0] == '.' || s[0] == '/')
        return false;
    // The loop variable is unsigned because isalnum is undefined for negative char values.
    for (unsigned char c : s)
        if (!(std::isalnum(c) || c == '_' || c == '.' || c == '-' || c == '/' || c == '%'))
            return false;
    for (const char* ext : kExtensions) {
        std::string e(ext);
        if (s.size() > e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0)
            return true;
    }
    return false;
}

// A name with one numeric or character format ("progress_%c.png", "attribute_%i.png") stands for a
// family; the content covers it when it has at least one member numbered 0 to 15.
// Other formats (%s and several placeholders) cannot be checked and count as covered.
bool formatCovered(const ContentCatalog& catalog, const std::string& name)
{
    // The caller has already found a '%', so percent is a valid position. For "attribute_%i.png"
    // percent is 10 and end stops at 11, on the 'i'; the names tried are "attribute_0.png" to
    // "attribute_15.png".
    size_t percent = name.find('%');
    size_t end = percent + 1;
    while (end < name.size() && (std::isdigit(static_cast<unsigned char>(name[end])) || name[end] == '.'))
        ++end;
    if (end >= name.size() || name.find('%', end) != std::string::npos)
        return true;
    char conversion = name[end];
    if (conversion != 'd' && conversion != 'i' && conversion != 'c')
        return true;
    for (int n = 0; n <= 15; ++n) {
        std::string member = name.substr(0, percent) + std::to_string(n) + name.substr(end + 1);
        if (contentProvides(catalog, member))
            return true;
    }
    return false;
}

} // namespace

const std::vector<std::string>& clientSourceFolders()
{
    static const std::vector<std::string> folders = {"app", "net", "state", "records", "battle", "script", "main",
                                                     "widgets", "gacha", "party", "social", "windows", "sound", "platform"};
    return folders;
}

// Scans the text once, consuming comments, character literals and strings whole. That way a quote
// inside a comment opens nothing, and "//" inside a string does not start a comment. Duplicates
// are kept, in source order.
std::vector<std::string> assetLiterals(const std::string& source)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < source.size()) {
        char c = source[i];
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
            i = source.find('\n', i);
            if (i == std::string::npos)
                break;
            continue;
        }
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
            i = source.find("*/", i + 2);
            if (i == std::string::npos)
                break;
            i += 2;
            continue;
        }
        if (c == '\'') { // character literal: skip so a '"' inside does not open a string
            size_t end = i + 1;
            // A backslash advances by two, so an escaped quote does not end the literal. A newline
            // ends it in any case.
            while (end < source.size() && source[end] != '\'' && source[end] != '\n')
                end += source[end] == '\\' ? 2 : 1;
            i = end + 1;
            continue;
        }
        if (c == '"') {
            std::string literal;
            size_t j = i + 1;
            bool plain = true;
            while (j < source.size() && source[j] != '"' && source[j] != '\n') {
                // The escape rules the literal out as a name, but scanning goes on to its real
                // closing quote, so the text after it is not read as a string.
                if (source[j] == '\\') {
                    plain = false;
                    j += 2;
                    continue;
                }
                literal += source[j++];
            }
            // A literal glued to a prefix ("a" "b") or holding escapes is not a whole name.
            if (plain && looksLikeAssetName(literal))
                out.push_back(literal);
            i = j + 1;
            continue;
        }
        ++i;
    }
    return out;
}

// Returns references in folder, file and line order, with repeats. A folder that does not exist is
// skipped without an error.
std::vector<AssetReference> findAssetReferences(const std::filesystem::path& root, const std::vector<std::string>& folders)
{
    namespace fs = std::filesystem;
    std::vector<AssetReference> refs;
    for (const std::string& folder : folders) {
        fs::path dir = root / folder;
        if (!fs::is_directory(dir))
            continue;
        std::vector<fs::path> files;
        for (auto& entry : fs::recursive_directory_iterator(dir)) {
            std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".hpp" || ext == ".lua"))
                files.push_back(entry.path());
        }
        // Directory iteration has no specified order; sorting keeps the report the same between
        // runs.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::istringstream lines(text);
            // Per line, so the report can say where a name was asked for; block comments rarely hold names.
            std::string line;
            int number = 0;
            // assetLiterals sees one line at a time, so a block comment spanning lines has to be
            // remembered here.
            bool inBlock = false;
            while (std::getline(lines, line)) {
                ++number;
                if (inBlock) {
                    size_t end = line.find("*/");
                    if (end == std::string::npos)
                        continue;
                    line = line.substr(end + 2);
                    inBlock = false;
                }
                size_t open = line.find("/*");
                if (open != std::string::npos && line.find("*/", open) == std::string::npos) {
                    line = line.substr(0, open);
                    inBlock = true;
                }
                for (std::string& name : assetLiterals(line))
                    refs.push_back({name, fs::relative(file, root).string(), number});
            }
        }
    }
    return refs;
}

// Tries the exact name first, as a frame, an application path and a served path. Only a name
// without a slash goes on to the slower scan, which compares the last component of each served
// path.
bool contentProvides(const ContentCatalog& catalog, const std::string& name)
{
    if (catalog.frames.count(name) || catalog.paths.count(kAppRoot + name) || catalog.paths.count(kServeRoot + name))
        return true;
    // A plain name may be a file of any content set.
    if (name.find('/') == std::string::npos) {
        for (const std::string& path : catalog.paths) {
            if (path.compare(0, std::string(kServeRoot).size(), kServeRoot) != 0)
                continue;
            // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path would
            // be compared.
            size_t slash = path.rfind('/');
            if (path.compare(slash + 1, std::string::npos, name) == 0)
                return true;
        }
    }
    return false;
}

// Keeps the order of the references and reports each missing name once, at the first place it was
// seen.
std::vector<AssetReference> missingAssets(const ContentCatalog& catalog, const std::vector<AssetReference>& references,
                                          const std::set<std::string>& ignored)
{
    std::vector<AssetReference> missing;
    std::set<std::string> reported;
    for (const AssetReference& r : references) {
        if (ignored.count(r.name) || reported.count(r.name))
            continue;
        bool provided = r.name.find('%') != std::string::npos ? formatCovered(catalog, r.name) : contentProvides(catalog, r.name);
        if (!provided) {
            missing.push_back(r);
            reported.insert(r.name);
        }
    }
    return missing;
}

// Takes the first word of each line and drops everything from '#' on, so "save.dat # local" gives
// "save.dat". Blank and comment-only lines add nothing.
std::set<std::string> parseIgnoreList(const std::string& text)
{
    std::set<std::string> names;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string name;
        if (words >> name)
            names.insert(name);
    }
    return names;
}

} // namespace content
