#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// Where files live and how names find them. Directory paths are kept with a trailing "/" so
// callers can append a file name.
class FileUtils {
public:
    static FileUtils& shared();

    // Both are created when missing. Setting an empty path is refused (returns false).
    bool setWritablePath(const std::string& path);
    const std::string& writablePath() const { return writablePath_; }
    bool setLibraryPath(const std::string& path);
    const std::string& libraryPath() const { return libraryPath_; }

    // The application's own resources: relative search paths are taken from here, and it is
    // searched last when no search path holds a name.
    void setResourceRoot(const std::string& path);
    const std::string& resourceRoot() const { return resourceRoot_; }

    void addSearchPath(const std::string& path, bool front = false);
    void removeSearchPath(const std::string& path);
    void setSearchPaths(const std::vector<std::string>& paths);
    // As given (normalised with a trailing "/").
    const std::vector<std::string>& searchPaths() const { return searchPaths_; }
    void purgeCachedEntries() { cache_.clear(); }

    // An absolute name passes through when that file exists; a relative one is tried in each
    // search path in order, then in the resource root. Empty when not found.
    std::string fullPathForFilename(const std::string& name);
    bool isFileExist(const std::string& name) { return !fullPathForFilename(name).empty(); }
    // Whole file through the search paths; empty when missing or unreadable.
    std::string readFile(const std::string& name);

    // Plain path operations (no search paths). These may run on worker threads, except
    // removeDirectoryTree and removeFile, which also purge the main thread's lookup cache.
    static bool fileExists(const std::string& path);
    static bool directoryExists(const std::string& path);
    static std::string readFileAt(const std::string& path, bool* ok = nullptr);
    // Temp file ".<name>.tmp" in the same directory, flushed to disk, then renamed over `path`:
    // a reader sees the old bytes or the new ones, never a torn file. Another process writing
    // the same target at the same moment is not supported. Files are the owner's alone unless
    // the caller passes kPublicFileMode (output meant for other programs, such as screenshots);
    // the process's umask applies as usual.
    static constexpr unsigned kPrivateFileMode = 0600;
    static constexpr unsigned kPublicFileMode = 0644;
    static bool writeFileAtomic(const std::string& path, std::string_view bytes, unsigned mode = kPrivateFileMode);
    static bool createDirectories(const std::string& path);
    static bool removeDirectoryTree(const std::string& path);
    static bool removeFile(const std::string& path);

    // True for a relative name that stays inside the directory it is joined to (no "..",
    // no absolute or empty segments, no backslashes or NULs): the check for names that come
    // from servers or downloaded content.
    static bool isConfinedRelativePath(std::string_view name);

    // Back to the start-up state (tests).
    void reset();

private:
    std::string resolveDirectory(const std::string& path) const;

    std::string writablePath_;
    std::string libraryPath_;
    std::string resourceRoot_;
    std::vector<std::string> searchPaths_;
    std::unordered_map<std::string, std::string> cache_;
};

} // namespace engine
