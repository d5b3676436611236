#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <string>
#include <string_view>

// What every transfer of this program shares, copied from the settings on the main thread so
// workers never read them.
struct TransferSettings {
    std::string caBundle;  // empty: the system's trust store
    long timeoutSeconds = 30;
    int64_t maxReplyBytes = 4 * 1024 * 1024;  // bound of replies held in memory

    static TransferSettings current();
};

// libcurl's global set-up, once, before the first transfer (it is not thread-safe).
void ensureCurlReady();

// A new easy handle with the URL, agent, time-outs and peer and host verification on.
CURL* makeEasyHandle(const std::string& url, const std::string& agent, const TransferSettings& settings);

// A multi handle with multiplexing allowed (the successor of pipelining).
CURLM* makeMultiHandle();

// Every space as "%20".
std::string escapeSpaces(std::string_view url);
// Each "/"-separated segment percent-encoded (unreserved characters kept), for file names
// joined to a base URL.
std::string encodePathSegments(std::string_view name);
