/*
 * Resolves file names to full paths and does the plain disk work beneath. A lookup asks the cache,
 * then the search paths in order, then the resource root, and remembers what it found. Changing
 * the root or the search paths clears that cache, because its full paths were built from the old
 * ones. The static functions take paths as they are; the two that delete also clear the shared
 * cache.
 */
#include "engine/FileUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace engine {

namespace {

// An empty path stays empty; with a slash added it would name the root of the file system.
std::string withSlash(std::string path)
{
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// Directories are kept absolute: paths derived from them (an atlas's own folder, a content
// file's full path) must not change meaning with the working directory or a relative flag.
std::string directoryPath(const std::string& path)
{
    if (path.empty()) return path;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return withSlash(error ? path : absolute.lexically_normal().string());
}

// write() may take only part of the data: if 4 of 10 bytes go out, the next round offers the other
// 6. A call interrupted by a signal is retried.
bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

FileUtils& FileUtils::shared()
{
    static FileUtils utils;
    return utils;
}

bool FileUtils::setWritablePath(const std::string& path)
{
    // The directory has to exist before its path is stored; on failure the former setting stays.
    if (path.empty() || !createDirectories(path)) return false;
    writablePath_ = directoryPath(path);
    return true;
}

bool FileUtils::setLibraryPath(const std::string& path)
{
    if (path.empty() || !createDirectories(path)) return false;
    libraryPath_ = directoryPath(path);
    return true;
}

void FileUtils::setResourceRoot(const std::string& path)
{
    resourceRoot_ = directoryPath(path);
    cache_.clear();
}

void FileUtils::addSearchPath(const std::string& path, bool front)
{
    std::string dir = withSlash(path);
    if (dir.empty()) return;
    // Erasing first makes a repeated path move to its new place instead of being searched twice.
    std::erase(searchPaths_, dir);
    if (front)
        searchPaths_.insert(searchPaths_.begin(), dir);
    else
        searchPaths_.push_back(dir);
    cache_.clear();
}

void FileUtils::removeSearchPath(const std::string& path)
{
    std::erase(searchPaths_, withSlash(path));
    cache_.clear();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths)
{
    searchPaths_.clear();
    // The last mention of a repeated path decides its place: a, b, a ends up as b/, a/.
    for (const auto& p : paths) addSearchPath(p);
    cache_.clear();
}

// Search paths are stored as given and joined to the root only here, so relative ones follow a
// later change of root.
std::string FileUtils::resolveDirectory(const std::string& path) const
{
    if (!path.empty() && path.front() == '/') return path;
    return resourceRoot_ + path;
}

std::string FileUtils::fullPathForFilename(const std::string& name)
{
    if (name.empty()) return {};
    if (name.front() == '/') return fileExists(name) ? name : std::string();
    // A hit is returned without looking at the disk, so code that deletes a file must purge the
    // cache.
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;

    // Misses are not cached: downloads add files while the program runs.
    for (const auto& dir : searchPaths_) {
        std::string candidate = resolveDirectory(dir) + name;
        if (fileExists(candidate)) return cache_[name] = candidate;
    }
    std::string candidate = resourceRoot_ + name;
    if (fileExists(candidate)) return cache_[name] = candidate;
    return {};
}

std::string FileUtils::readFile(const std::string& name)
{
    std::string path = fullPathForFilename(name);
    return path.empty() ? std::string() : readFileAt(path);
}

bool FileUtils::fileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool FileUtils::directoryExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// An empty file and a failure both return an empty string; only ok tells them apart.
std::string FileUtils::readFileAt(const std::string& path, bool* ok)
{
    if (ok) *ok = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return {};
    if (ok) *ok = true;
    return std::move(bytes).str();
}

bool FileUtils::writeFileAtomic(const std::string& path, std::string_view bytes, unsigned mode)
{
    if (path.empty() || path.back() == '/') return false;
    fs::path target(path);
    fs::path dir = target.parent_path();
    if (!dir.empty() && !createDirectories(dir.string())) return false;

    // One fixed temporary name per target: a write killed half-way leaves at most this one file,
    // which the next write of the same target replaces instead of adding another.
    // A device or pipe (a dump sent to /dev/stdout, say) is written in place: renaming over it
    // would put a plain file where the device was, for every program on the machine.
    struct stat existing {};
    // A directory is not written in place either: it goes on to the rename, which fails on it.
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        bool written = writeAll(fd, bytes);
        return ::close(fd) == 0 && written;
    }

    // For /d/a.json this gives /d/.a.json.tmp. Staying in the same directory keeps the rename
    // within one file system.
    std::string temp = (dir.empty() ? std::string() : dir.string() + "/") + "." + target.filename().string() + ".tmp";
    // Threads writing the same target would otherwise unlink each other's temporary file.
    static std::mutex writeMutex;
    std::lock_guard<std::mutex> lock(writeMutex);
    ::unlink(temp.c_str());
    // With any leftover unlinked, O_EXCL ensures a new file, so mode applies and not the
    // permissions of an old one.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return false;
    // The bytes must be on disk before the rename, or a crash could leave the final name on
    // incomplete data.
    bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close() stands first in the condition so that the descriptor is closed even after a failed
    // write.
    written = ::close(fd) == 0 && written;
    if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the disk only with the directory.
    int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    // The new file is already in place, so failing to sync the directory does not change the
    // result.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool FileUtils::createDirectories(const std::string& path)
{
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    // create_directories also returns false for a directory that already existed, so the result
    // comes from looking again.
    return directoryExists(path);
}

bool FileUtils::removeDirectoryTree(const std::string& path)
{
    if (path.empty()) return false;
    std::error_code ec;
    fs::remove_all(path, ec);
    // Purged even after an error, since part of the tree may be gone.
    shared().purgeCachedEntries();
    return !ec && !fs::exists(path, ec);
}

bool FileUtils::removeFile(const std::string& path)
{
    std::error_code ec;
    // A missing file gives false here, whereas removeDirectoryTree counts a missing path as
    // removed.
    bool removed = fs::is_regular_file(path, ec) && fs::remove(path, ec);
    shared().purgeCachedEntries();
    return removed;
}

bool FileUtils::isConfinedRelativePath(std::string_view name)
{
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    // The <= lets a trailing slash produce one last, empty segment: for "a/" start reaches 2, the
    // size, and the name is refused.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        // Whole segments are compared, so a name such as "..a" passes.
        if (part.empty() || part == "..") return false;
        start = end + 1;
    }
    return true;
}

void FileUtils::reset()
{
    writablePath_.clear();
    libraryPath_.clear();
    resourceRoot_.clear();
    searchPaths_.clear();
    cache_.clear();
}

} // namespace engine
