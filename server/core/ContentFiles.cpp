#include "server/core/ContentFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace server {

ContentFile::~ContentFile() {
    if (fd >= 0) ::close(fd);
}

ContentFiles::ContentFiles(std::filesystem::path root, std::filesystem::path infoFile)
    : root_(std::move(root)), infoFile_(std::move(infoFile)) {}

bool ContentFiles::isSafeRelativePath(std::string_view relative) {
    if (relative.empty() || relative.front() == '/') return false;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view segment = relative.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        for (const char c : segment) {
            if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
        }
        start = end + 1;
    }
    return true;
}

std::shared_ptr<ContentFile> ContentFiles::open(std::string_view relative) const {
    std::filesystem::path path;
    if (relative == "info.dat" && !infoFile_.empty()) {
        path = infoFile_;
    } else {
        if (root_.empty() || !isSafeRelativePath(relative)) return nullptr;
        // Resolving every link and comparing prefixes catches a link that points outside the root.
        std::error_code error;
        const auto root = std::filesystem::canonical(root_, error);
        if (error) return nullptr;
        path = std::filesystem::canonical(root / std::string(relative), error);
        if (error) return nullptr;
        const std::string rootText = root.string() + "/";
        if (path.string().compare(0, rootText.size(), rootText) != 0) return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return nullptr;
    auto file = std::make_shared<ContentFile>();
    file->fd = fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    file->size = static_cast<size_t>(info.st_size);
    file->mimeType = mimeTypeFor(std::string_view(relative));
    return file;
}

void ContentFiles::setInfoOverride(std::string text) {
    std::lock_guard lock(mutex_);
    if (text.empty()) {
        infoOverride_.reset();
    } else {
        infoOverride_ = std::move(text);
    }
}

std::optional<std::string> ContentFiles::infoOverride() const {
    std::lock_guard lock(mutex_);
    return infoOverride_;
}

std::string mimeTypeFor(std::string_view name) {
    const auto dot = name.rfind('.');
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (ext == "html") return "text/html; charset=utf-8";
    if (ext == "json") return "application/json";
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "mp3") return "audio/mpeg";
    if (ext == "plist" || ext == "xml") return "application/xml";
    if (ext == "atlas" || ext == "txt" || ext == "fsh" || ext == "vsh" || ext == "fnt" || ext == "lua") {
        return "text/plain; charset=utf-8";
    }
    return "application/octet-stream";
}

} // namespace server
