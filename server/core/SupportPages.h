#pragma once

#include <string>
#include <string_view>

namespace server {

class Store;

// The support-message pages ("/message/list"): a plain form with "userId" and optionally
// "threadId" answered with an HTML page of the player's newest messages or of one thread.
// Every stored text is escaped; viewing a thread marks its messages read.
struct SupportPage {
    int status = 200;
    std::string html;
};

SupportPage supportPage(Store& store, std::string_view formBody);

// Text as HTML character data or attribute value.
std::string escapeHtml(std::string_view text);

} // namespace server
