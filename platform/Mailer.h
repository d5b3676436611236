#pragma once

#include <functional>
#include <string>

// Opens the desktop's mail composer, pre-filled, through a mailto: address.
class MailerBridge {
public:
    // False when no program could start; `onNoProgram` (main thread) also covers the opener
    // that starts but finds no mail program. Either way the caller can show the address.
    static bool openMailer(const std::string& to, const std::string& subject, const std::string& body,
                           std::function<void()> onNoProgram = nullptr);
    // The mailto: address: every part percent-encoded, line breaks as %0D%0A.
    static std::string mailtoURL(const std::string& to, const std::string& subject, const std::string& body);
};

class Mailer {
public:
    static bool openMailer(const std::string& to, const std::string& subject, const std::string& body,
                           std::function<void()> onNoProgram = nullptr)
    {
        return MailerBridge::openMailer(to, subject, body, std::move(onNoProgram));
    }
};
