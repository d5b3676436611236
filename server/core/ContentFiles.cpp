/*
 * Opens files below a content root for reading and derives their MIME type from the extension. The
 * constructor resolves the root once and keeps a descriptor on it; open checks the text of a
 * relative path, has openBeneathRoot resolve it against that descriptor, and returns a ContentFile
 * that closes its own descriptor with the last shared owner. The override text is separate state
 * under a mutex: open does not look at it, so a caller has to ask infoOverride itself.
 */
#include "server/core/ContentFiles.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <system_error>

namespace server {

ContentFile::~ContentFile() {
    if (fd >= 0) ::close(fd);
}

// O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the fstat check can then
// refuse it.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

ContentFiles::ContentFiles(std::filesystem::path root, std::filesystem::path infoFile)
    : infoFile_(std::move(infoFile)) {
    std::error_code error;
    // A root that is empty or cannot be resolved leaves rootFd_ at -1. Construction still
    // succeeds, and open then serves only a configured info file.
    if (!root.empty()) root_ = std::filesystem::canonical(root, error);
    if (!root_.empty()) rootFd_ = ::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

ContentFiles::~ContentFiles() {
    if (rootFd_ >= 0) ::close(rootFd_);
}

int ContentFiles::openBeneathRoot(std::string_view relative) const {
    // The kernel resolves the path and every link in it without leaving the root: one system call
    // where resolving the whole path in user space took several per component.
    open_how how{};
    how.flags = kOpenFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const std::string path(relative);
    const long fd = ::syscall(SYS_openat2, rootFd_, path.c_str(), &how, sizeof(how));
    // Only a kernel without the call falls through; other errors, such as a missing file or a link
    // out of the root, are final.
    if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
    // Kernels before 5.6: resolve in user space and compare prefixes.
    std::error_code error;
    const auto resolved = std::filesystem::canonical(root_ / path, error);
    if (error) return -1;
    // The trailing slash ends the prefix at a directory boundary: without it, a root of
    // /srv/content would also accept /srv/content2/a.png.
    const std::string rootText = root_.string() + "/";
    if (resolved.string().compare(0, rootText.size(), rootText) != 0) return -1;
    return ::open(resolved.c_str(), kOpenFlags);
}

bool ContentFiles::isSafeRelativePath(std::string_view relative) {
    if (relative.empty() || relative.front() == '/') return false;
    size_t start = 0;
    // The <= lets a trailing slash yield a last, empty segment: for "a/" start becomes 2, equal to
    // the size, and the path is refused.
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
    int fd = -1;
    if (relative == "info.dat" && !infoFile_.empty()) {
        fd = ::open(infoFile_.c_str(), kOpenFlags);
    } else {
        if (rootFd_ < 0 || !isSafeRelativePath(relative)) return nullptr;
        fd = openBeneathRoot(relative);
    }
    if (fd < 0) return nullptr;
    // The ContentFile owns fd from here on, so the early return below closes it.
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
    // A name without a dot gets an empty extension and so the binary default. The comparison is
    // case-sensitive.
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
