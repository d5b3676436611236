#pragma once

#include "net/GdtHttpRequest.h"

#include <string>

namespace engine {
class Dictionary;
}

// One plain form request to the point platform (and the support-message pages): no scrambling,
// the platform's agent and headers, a full-screen waiting text while it runs, no retries. Back
// on the main thread it posts kNotification with [Boolean ok, String reply or the network error
// text]. It lives in the running scene; when that scene goes first it delivers nothing.
class QPHttpRequest : public GdtHttpRequest {
public:
    static constexpr const char* kNotification = "QP_http_request";
    static constexpr int kZOrder = 65535;

    // Sends "userId=" + the player's id, then every string, number or boolean entry of `dict` in
    // its order (other kinds are left out), keys and values form-encoded.
    static QPHttpRequest* post(const std::string& url, engine::Dictionary* dict, const std::string& waitingText);
    static std::string formBody(const std::string& userId, const engine::Dictionary* dict);
    // The request made last while it waits for its reply, else none.
    static QPHttpRequest* lastRequest() { return last_; }

    QPHttpRequest();
    ~QPHttpRequest() override;
    std::string kindName() const override { return "QPHttpRequest"; }

protected:
    void released() override;

private:
    static QPHttpRequest* last_;
};
