/*
 * Posts one command, encoded by the envelope, as the data field of a form to the server's /gdt
 * path and decodes what comes back.
 */
#include "GameCommand.h"

#include "net/envelope/Envelope.h"

#include <curl/curl.h>

std::string callServer(const testsupport::ServerProcess& server, const std::string& requestJson)
{
    CURL* curl = curl_easy_init();
    if (!curl) return {};
    const std::string address = server.url("/gdt");
    const std::string body = "data=" + envelope::encodeRequest(std::string_view(requestJson));
    std::string reply;
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    // libcurl keeps only a pointer to these bytes, so body must outlive curl_easy_perform.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* out) {
        static_cast<std::string*>(out)->append(data, size * n);
        return size * n;
    });
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) return {};
    // A reply that cannot be decoded also gives empty text.
    return envelope::decodeReply(reply).value_or("");
}
