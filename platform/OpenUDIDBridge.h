#pragma once

#include <string>

// The device identifier: a random identifier made once and kept in the writable directory.
// `value` asks for it; the answer arrives at a later frame step through `openUDIDCallback`,
// which posts "NOTIFI_UDID" with the identifier as a String.
class OpenUDIDBridge {
public:
    static constexpr const char* kNotification = "NOTIFI_UDID";
    static constexpr const char* kFileName = "device_id";
    // Empty answers in a row after which the bridge stops asking again.
    static constexpr int kMaxRetries = 3;

    static void value();
    static void openUDIDCallback(const std::string& identifier);

    // The stored identifier, made (and saved) when missing or malformed. Empty when the
    // writable directory cannot hold it.
    static std::string storedIdentifier();
};
