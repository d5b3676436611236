/*
 * Manages the server's secret key and the random or key-derived strings made with its help. The
 * key is loaded from a file, or generated and put there on first use in a way that lets several
 * servers start at once and end up with the same key. Take-over passwords are computed from that
 * key and the user id, so the same pair gives the same password every time. Tokens and integers
 * come straight from OpenSSL's random generator instead.
 */
#include "server/core/ServerSecret.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "server/core/ServerError.h"

namespace server {
namespace {

void randomBytes(unsigned char* out, size_t size) {
    if (RAND_bytes(out, static_cast<int>(size)) != 1) {
        throw ServerError("the system's random generator failed");
    }
}

// Reads errno, so it must be called before anything else can change it.
std::string systemError(const std::string& what, const std::filesystem::path& file) {
    return what + " " + file.string() + ": " + std::strerror(errno);
}

// False means only that the file does not exist, which is the caller's cue to create it; other
// failures throw, so an existing key is not replaced.
bool readKey(const std::filesystem::path& file, std::array<unsigned char, ServerSecret::kSize>& key) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return false;
        throw ServerError(systemError("cannot open", file));
    }
    // One byte larger than a key, so a file that is too long shows up as a wrong count as well.
    unsigned char buffer[ServerSecret::kSize + 1];
    size_t got = 0;
    while (got < sizeof(buffer)) {
        const ssize_t n = ::read(fd, buffer + got, sizeof(buffer) - got);
        // A read may be interrupted or return fewer bytes than asked, hence the loop.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got != ServerSecret::kSize) {
        throw ServerError("the key file " + file.string() + " is damaged (expected " +
                          std::to_string(ServerSecret::kSize) + " bytes)");
    }
    std::memcpy(key.data(), buffer, key.size());
    return true;
}

// Written to a unique file beside the target and linked into place: a crash never leaves a short
// key, and when several servers sharing the file start at once, the first link wins and the
// others read its key instead of replacing it. False when another server won.
bool writeKey(const std::filesystem::path& file, const std::array<unsigned char, ServerSecret::kSize>& key) {
    std::string pattern = file.string() + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw ServerError(systemError("cannot create a file beside", file));
    const std::filesystem::path temp = pattern;
    bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
              ::fsync(fd) == 0;
    // close() comes first in the expression so that it runs even when an earlier step failed.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        // Built before unlink(), which could overwrite errno.
        const std::string message = systemError("cannot write", temp);
        ::unlink(temp.c_str());
        throw ServerError(message);
    }
    // link() fails with EEXIST when the target is there, whereas rename() would replace the other
    // server's key.
    const int linked = ::link(temp.c_str(), file.c_str());
    const int linkError = errno;
    ::unlink(temp.c_str());
    if (linked == 0) return true;
    if (linkError == EEXIST) return false;
    errno = linkError;
    throw ServerError(systemError("cannot write", file));
}

} // namespace

ServerSecret ServerSecret::loadOrCreate(const std::filesystem::path& file) {
    std::array<unsigned char, kSize> key{};
    if (!readKey(file, key)) {
        randomBytes(key.data(), key.size());
        // When another server won, the second readKey() overwrites the key generated here with the
        // winner's.
        if (!writeKey(file, key) && !readKey(file, key)) throw ServerError("the key file " + file.string() + " vanished");
    }
    // A key readable by others would let any local user compute every take-over password.
    if (::chmod(file.c_str(), 0600) != 0) throw ServerError(systemError("cannot restrict", file));
    return ServerSecret(key);
}

std::string ServerSecret::takeoverPassword(std::string_view userId) const {
    // The label keeps this use of the key apart from any later one.
    std::string message = "takeover\n";
    message.append(userId);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()), reinterpret_cast<const unsigned char*>(message.data()),
              message.size(), digest, &size)) {
        throw ServerError("HMAC failed");
    }
    std::string password;
    // Takes one character per digest byte. SHA-256 fills 32 bytes, so kPasswordLength must not
    // exceed that.
    for (size_t i = 0; i < kPasswordLength; ++i) {
        password += kTokenAlphabet[digest[i] & 31];
    }
    OPENSSL_cleanse(digest, sizeof(digest));
    return password;
}

std::string randomToken(size_t length) {
    std::vector<unsigned char> bytes(length);
    randomBytes(bytes.data(), bytes.size());
    std::string token;
    for (unsigned char b : bytes) {
        // The mask keeps five bits, so 227 gives index 3. As 256 is a multiple of 32, each index
        // comes from eight byte values and none is favoured.
        token += kTokenAlphabet[b & 31];
    }
    return token;
}

// Both ends are included: 3 to 5 gives a span of 3, and a drawn 7 becomes 3 + 7 % 3 = 4.
int64_t randomInteger(int64_t low, int64_t high) {
    const uint64_t span = static_cast<uint64_t>(high - low) + 1;
    // Rejection sampling keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t value = 0;
    do {
        randomBytes(reinterpret_cast<unsigned char*>(&value), sizeof(value));
    } while (value >= limit);
    return low + static_cast<int64_t>(value % span);
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the sizes must match first.
    // Its running time does not depend on where the contents differ.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace server
