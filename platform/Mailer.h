#pragma once

#include <string>

// Opens the desktop's mail composer, pre-filled, through a mailto: address.
class MailerBridge {
public:
    // False when no program took the address (none installed or none could start), so the
    // caller can show the address instead.
    static bool openMailer(const std::string& to, const std::string& subject, const std::string& body);
    // The mailto: address: every part percent-encoded, line breaks as %0D%0A.
    static std::string mailtoURL(const std::string& to, const std::string& subject, const std::string& body);
};

class Mailer {
public:
    static bool openMailer(const std::string& to, const std::string& subject, const std::string& body)
    {
        return MailerBridge::openMailer(to, subject, body);
    }
};
