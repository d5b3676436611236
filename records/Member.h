#pragma once

#include "engine/Ref.h"
#include "records/Avator.h"

#include <string>

namespace engine {
class Array;
}

// Another player as a list entry: a friend or a support member, with the character they lend.
class Member : public engine::Ref {
public:
    // Missing or mistyped elements read as 0 or ""; an empty or missing character array
    // gives a member without a character.
    static Member* load(const engine::Array* data);

    virtual Avator* getAvator() const { return avator_.get(); }
    // Retains the new character and releases the old one.
    virtual void setAvator(Avator* avator) { avator_.reset(avator); }

    int friendId = 0;
    std::string name;
    int isFriend = 0;
    int lastLogin = 0; // seconds since the other player's last login
    int organization = 0;
    int memberId = 0;

private:
    engine::RefPtr<Avator> avator_;
};
