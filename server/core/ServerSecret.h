#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace server {

// The server's own key, kept in a file of mode 0600 and made on first start. Take-over passwords
// are derived from it instead of being stored, so every server on one database shares the file.
class ServerSecret {
public:
    static constexpr size_t kSize = 32;

    // Reads the key file, or creates it atomically when it does not exist yet.
    static ServerSecret loadOrCreate(const std::filesystem::path& file);

    // HMAC-SHA-256 of the account id, written as kPasswordLength characters a player can type.
    std::string takeoverPassword(std::string_view userId) const;

private:
    explicit ServerSecret(const std::array<unsigned char, kSize>& key) : key_(key) {}
    std::array<unsigned char, kSize> key_;
};

inline constexpr size_t kPasswordLength = 16;

// Letters and digits without the easily confused i, l, o, u.
inline constexpr std::string_view kTokenAlphabet = "0123456789abcdefghjkmnpqrstvwxyz";

// `length` characters of kTokenAlphabet from the system's cryptographic generator.
std::string randomToken(size_t length);
// A uniformly random integer in [low, high].
int64_t randomInteger(int64_t low, int64_t high);

// Compares in time independent of where the texts differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

} // namespace server
