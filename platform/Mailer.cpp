/*
 * Builds a mailto: address from recipient, subject and body and hands it to the desktop's opener,
 * turning line breaks into CRLF before encoding.
 */
#include "platform/Mailer.h"

#include "platform/SystemOpener.h"
#include "platform/UrlText.h"

namespace {

// Mail bodies use CRLF line breaks; a lone LF or CR becomes one.
std::string crlfLines(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // Skips the LF of a CRLF pair, so "a\r\nb" keeps one break instead of gaining a
            // second.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

std::string MailerBridge::mailtoURL(const std::string& to, const std::string& subject, const std::string& body)
{
    // Only the recipient keeps a literal "@"; "&" or "=" inside the subject or body is escaped, so
    // it cannot begin another field.
    return "mailto:" + url_text::percentEncode(to, "@") + "?subject=" + url_text::percentEncode(crlfLines(subject))
        + "&body=" + url_text::percentEncode(crlfLines(body));
}

bool MailerBridge::openMailer(const std::string& to, const std::string& subject, const std::string& body,
                              std::function<void()> onNoProgram)
{
    return SystemOpener::openURL(mailtoURL(to, subject, body), std::move(onNoProgram));
}
