/*
 * Writes a map of named byte blocks below a root folder, touching just the files whose content
 * differs. writeTree checks a name, compares with what is on disk through readFile, and hands
 * changed files to writeFileAtomic, which throws on failure and so ends the run; files written
 * before that stay.
 */
#include "content/core/OutputWriter.h"

#include "content/core/ContentError.h"
#include "content/core/SafeName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace content {

// No value means the file could not be opened; an empty file gives an empty vector.
std::optional<std::vector<uint8_t>> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFileAtomic(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    // The temporary file lies in the target's own folder because a rename replaces a file in one
    // step only within one file system.
    std::string temp = path.string() + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw ContentError("cannot create a temporary file next to " + path.string() + ": " + std::strerror(errno));
    size_t done = 0;
    // write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on
    // from what is done.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Saved first, because close and unlink may overwrite errno.
            int error = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            throw ContentError("cannot write " + path.string() + ": " + std::strerror(error));
        }
        done += static_cast<size_t>(n);
    }
    ::fchmod(fd, 0644);
    // close can report a late write error; the old file is still in place then.
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        throw ContentError("cannot finish " + path.string());
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        throw ContentError("cannot move " + path.string() + " into place: " + std::strerror(error));
    }
}

WriteReport writeTree(const std::filesystem::path& root, const std::map<std::string, std::vector<uint8_t>>& files)
{
    WriteReport report;
    for (auto& [name, bytes] : files) {
        // Must come before the join: an absolute name would replace `root` altogether.
        requireSafeRelativeName(name, "output");
        std::filesystem::path path = root / name;
        auto existing = readFile(path);
        if (existing && *existing == bytes) {
            ++report.unchanged;
            continue;
        }
        writeFileAtomic(path, bytes);
        ++report.written;
    }
    return report;
}

} // namespace content
