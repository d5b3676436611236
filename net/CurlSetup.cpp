/*
 * Prepares what transfers have in common: a settings snapshot, libcurl's one-time initialisation,
 * configured easy and multi handles, and URL escaping. ensureCurlReady has to run before the
 * handle makers, whose callers own the returned handle and must be ready for null.
 */
#include "net/CurlSetup.h"

#include "engine/Settings.h"

#include <mutex>

TransferSettings TransferSettings::current()
{
    const auto& settings = engine::Settings::shared();
    TransferSettings out;
    out.caBundle = settings.caBundlePath;
    // Zero or less falls back to 30, because libcurl takes a zero CURLOPT_TIMEOUT as no limit at
    // all.
    out.timeoutSeconds = settings.requestTimeoutSeconds > 0 ? settings.requestTimeoutSeconds : 30;
    if (settings.maxReplyBytes > 0) out.maxReplyBytes = settings.maxReplyBytes;
    return out;
}

void ensureCurlReady()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURL* makeEasyHandle(const std::string& url, const std::string& agent, const TransferSettings& settings)
{
    CURL* easy = curl_easy_init();
    if (!easy) return nullptr;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    if (!agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 makes libcurl compare the host name with the certificate; the option above covers only the
    // chain of trust.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caBundle.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, settings.caBundle.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, settings.timeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, settings.timeoutSeconds);
    // Workers must never get signals (time-outs in name resolution would raise them).
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    return easy;
}

CURLM* makeMultiHandle()
{
    CURLM* multi = curl_multi_init();
    if (multi) curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    return multi;
}

std::string escapeSpaces(std::string_view url)
{
    std::string out;
    out.reserve(url.size());
    for (char c : url) {
        if (c == ' ') out += "%20";
        else out += c;
    }
    return out;
}

std::string encodePathSegments(std::string_view name)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    // Unsigned, so that bytes above 127 still give indexes from 0 to 15 into the hex digits: 0xC3
    // splits into 12 and 3 and becomes "%C3". A "%" is encoded too, so a name must not come in
    // already escaped.
    for (unsigned char c : name) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                                c == '.' || c == '_' || c == '~' || c == '/';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
