#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// An open regular file of the content directory.
struct ContentFile {
    int fd = -1;
    size_t size = 0;
    std::string mimeType;
    ~ContentFile();
};

// The static files under "/content/", confined to the content directory: a request path never
// names a file outside it, whether by "..", an absolute path or a symbolic link that leads out.
class ContentFiles {
public:
    // `infoFile`, when set, replaces "info.dat" of the content directory (re-read on every request).
    ContentFiles(std::filesystem::path root, std::filesystem::path infoFile);
    ~ContentFiles();
    ContentFiles(const ContentFiles&) = delete;
    ContentFiles& operator=(const ContentFiles&) = delete;

    // `relative` is the decoded path after "/content/". Empty when there is no such file.
    std::shared_ptr<ContentFile> open(std::string_view relative) const;

    // A text served as "info.dat" until cleared (empty text), so tests can set maintenance and version.
    void setInfoOverride(std::string text);
    std::optional<std::string> infoOverride() const;

    static bool isSafeRelativePath(std::string_view relative);

private:
    int openBeneathRoot(std::string_view relative) const;

    std::filesystem::path root_; // resolved once, at start
    int rootFd_ = -1;
    std::filesystem::path infoFile_;
    mutable std::mutex mutex_;
    std::optional<std::string> infoOverride_;
};

std::string mimeTypeFor(std::string_view name);

} // namespace server
