#pragma once

#include "engine/Ref.h"
#include "engine/actions/Action.h"

#include <initializer_list>
#include <vector>

namespace engine {

class DelayTime final : public ActionInterval {
public:
    static DelayTime* create(float duration);
    explicit DelayTime(float duration) : ActionInterval(duration) {}
    DelayTime* clone() const override { return create(duration()); }
    DelayTime* reverse() const override { return create(duration()); }
};

// Runs its actions one after another. Null entries are skipped.
class Sequence final : public ActionInterval {
public:
    static Sequence* create(std::initializer_list<ActionInterval*> actions);
    static Sequence* create(const std::vector<ActionInterval*>& actions);
    explicit Sequence(const std::vector<ActionInterval*>& actions);
    Sequence* clone() const override;
    // Null when one of the actions has no reverse.
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    size_t size() const { return actions_.size(); }

private:
    std::vector<RefPtr<ActionInterval>> actions_;
    std::vector<double> starts_;  // start time of each action
    int current_ = -1;            // the action started last
};

// Runs its actions side by side; it lasts as long as the longest. Null entries are skipped.
class Spawn final : public ActionInterval {
public:
    static Spawn* create(std::initializer_list<ActionInterval*> actions);
    static Spawn* create(const std::vector<ActionInterval*>& actions);
    explicit Spawn(const std::vector<ActionInterval*>& actions);
    Spawn* clone() const override;
    // Null when one of the actions has no reverse.
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    std::vector<RefPtr<ActionInterval>> actions_;
};

} // namespace engine
