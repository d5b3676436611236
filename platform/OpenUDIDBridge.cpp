/*
 * Keeps a random identifier in a file under the writable directory and announces it through a
 * notification. A request is queued on the main thread, where the file is read or created and the
 * result goes to the callback. An empty result queues another request until the retry count is
 * used up.
 */
#include "platform/OpenUDIDBridge.h"

#include "engine/FileUtils.h"
#include "engine/NotificationCenter.h"
#include "engine/Value.h"
#include "platform/MainThread.h"

#include <cctype>
#include <random>

namespace {

constexpr size_t kIdentifierLength = 32;

// Empty answers in a row: the first three ask again, the fourth stops. A usable answer sets it
// back to 0.
int emptyAnswers = 0;

bool wellFormed(const std::string& identifier)
{
    if (identifier.size() != kIdentifierLength)
        return false;
    for (char c : identifier)
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string makeIdentifier()
{
    static const char hex[] = "0123456789abcdef";
    std::random_device device;
    std::string identifier;
    while (identifier.size() < kIdentifierLength) {
        unsigned bits = device();
        // Takes four bits per digit, lowest first, so a 32-bit draw gives eight digits and four
        // draws fill the identifier.
        for (int i = 0; i < 8 && identifier.size() < kIdentifierLength; ++i, bits >>= 4)
            identifier += hex[bits & 15];
    }
    return identifier;
}

} // namespace

std::string OpenUDIDBridge::storedIdentifier()
{
    const std::string& dir = engine::FileUtils::shared().writablePath();
    if (dir.empty())
        return {};
    std::string path = dir + kFileName;
    std::string stored = engine::FileUtils::readFileAt(path);
    // The file is saved with a newline at its end, which would otherwise fail the length check.
    while (!stored.empty() && std::isspace(static_cast<unsigned char>(stored.back())))
        stored.pop_back();
    if (wellFormed(stored))
        return stored;
    std::string fresh = makeIdentifier();
    // An identifier that could not be saved is not handed out, as the next call would make a
    // different one.
    if (!engine::FileUtils::writeFileAtomic(path, fresh + "\n"))
        return {};
    return fresh;
}

void OpenUDIDBridge::value()
{
    main_thread::post([] { openUDIDCallback(storedIdentifier()); });
}

void OpenUDIDBridge::openUDIDCallback(const std::string& identifier)
{
    if (identifier.empty()) {
        // Asking again cannot help forever (an unwritable directory stays unwritable).
        if (++emptyAnswers <= kMaxRetries)
            value();
        return;
    }
    emptyAnswers = 0;
    engine::NotificationCenter::shared().post(kNotification, engine::String::create(identifier));
}
