#pragma once

#include "engine/Node.h"
#include "engine/Ref.h"

#include <functional>

class Avator;

// The cut-in before a special attack: dark bands, the user's picture sweeping across and a
// small copy of the user running through. It answers the user when it ends.
class SkillCutIn : public engine::Node {
public:
    using Action = std::function<void(Avator* user)>;

    static SkillCutIn* create(Avator* user, Action action);
    void cutInEnd();
    std::string kindName() const override { return "SkillCutIn"; }

private:
    void build();
    engine::RefPtr<Avator> user_;
    Action action_;
    bool ended_ = false;
};
