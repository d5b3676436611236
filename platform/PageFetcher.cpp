/*
 * Downloads a page into memory on a detached worker thread. The starting call copies the settings
 * it needs and launches the transfer; the worker then fills in the body or error, the final
 * address and the success flag. Setting the done flag is its last step, so results may be read
 * only once that flag is seen.
 */
#include "platform/PageFetcher.h"

#include "engine/Settings.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string_view>
#include <thread>

namespace {

size_t collect(char* data, size_t size, size_t count, void* user)
{
    // This is the fetch's own body string, registered below as the write target.
    auto* body = static_cast<std::string*>(user);
    size_t bytes = size * count;
    // Returning less than given makes libcurl stop with a write error.
    if (body->size() + bytes > PageFetch::kMaxBytes)
        return 0;
    body->append(data, bytes);
    return bytes;
}

} // namespace

const char* PageFetch::redirectProtocols(const std::string& url)
{
    // A page asked for over https must not be handed over to plain http on the way.
    constexpr std::string_view secure = "https:";
    const bool isSecure = url.size() >= secure.size() && std::equal(secure.begin(), secure.end(), url.begin(), [](char a, char b) {
                              return a == std::tolower(static_cast<unsigned char>(b));
                          });
    return isSecure ? "https" : "http,https";
}

std::shared_ptr<PageFetch> PageFetch::start(const std::string& url)
{
    // libcurl's global setup has to come before the first handle and run once, however many
    // fetches are started.
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    auto fetch = std::shared_ptr<PageFetch>(new PageFetch);
    fetch->url_ = url;
    // Settings are read here, on the main thread; the worker only sees copies.
    const engine::Settings& settings = engine::Settings::shared();
    fetch->caBundle_ = settings.caBundlePath;
    fetch->timeoutSeconds_ = settings.requestTimeoutSeconds > 0 ? settings.requestTimeoutSeconds : 30;
    // The thread holds its own shared pointer, so the object outlives a caller that drops the
    // fetch early.
    std::thread([fetch] { fetch->run(); }).detach();
    return fetch;
}

void PageFetch::run()
{
    CURL* curl = curl_easy_init();
    if (!curl) {
        error_ = "no transfer could be set up";
        // The release store pairs with the acquire load in done(): a reader that sees true also
        // sees the error written before it.
        done_.store(true, std::memory_order_release);
        return;
    }
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, redirectProtocols(url_));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caBundle_.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caBundle_.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds_);
    // Keeps libcurl from using signals for timeouts, which is unsuitable with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // A declared length past the bound fails before any of the body is taken.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(PageFetch::kMaxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body_);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char* effective = nullptr;
    // The returned pointer belongs to the handle, so the address is copied before the cleanup
    // below.
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        finalUrl_ = effective;
    else
        finalUrl_ = url_;
    if (result != CURLE_OK) {
        // libcurl may leave the buffer blank; the generic text for the code then stands in.
        error_ = message[0] ? message : curl_easy_strerror(result);
        body_.clear();
    } else if (status < 200 || status >= 300) {
        // An HTTP error such as 404 still counts as a completed transfer for libcurl, so the
        // status is checked here and the error page dropped.
        error_ = "HTTP " + std::to_string(status);
        body_.clear();
    } else {
        ok_ = true;
    }
    curl_easy_cleanup(curl);
    done_.store(true, std::memory_order_release);
}
