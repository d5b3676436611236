#pragma once

#include "engine/Ref.h"
#include "engine/actions/Action.h"

#include <functional>

namespace engine {

// An action that happens at once. It fires once per start, however often it is updated.
class ActionInstant : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ActionInstant() : ActionInterval(0) {}
    virtual void execute() = 0;

private:
    bool fired_ = false;
};

// Call-backs. An empty function is allowed and calls nothing. `keepAlive`, when given, is
// retained as long as the action exists: the object the function calls into.
class CallFunc final : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> fn, Ref* keepAlive = nullptr);
    CallFunc(std::function<void()> fn, Ref* keepAlive) : fn_(std::move(fn)), keepAlive_(keepAlive) {}
    CallFunc* clone() const override { return create(fn_, keepAlive_.get()); }
    CallFunc* reverse() const override { return clone(); }

protected:
    void execute() override;

private:
    std::function<void()> fn_;
    RefPtr<Ref> keepAlive_;
};

// Calls back with the node that runs the action.
class CallFuncN final : public ActionInstant {
public:
    static CallFuncN* create(std::function<void(Node*)> fn, Ref* keepAlive = nullptr);
    CallFuncN(std::function<void(Node*)> fn, Ref* keepAlive) : fn_(std::move(fn)), keepAlive_(keepAlive) {}
    CallFuncN* clone() const override { return create(fn_, keepAlive_.get()); }
    CallFuncN* reverse() const override { return clone(); }

protected:
    void execute() override;

private:
    std::function<void(Node*)> fn_;
    RefPtr<Ref> keepAlive_;
};

// Calls back with an object, which the action retains until it goes.
class CallFuncO final : public ActionInstant {
public:
    static CallFuncO* create(std::function<void(Ref*)> fn, Ref* object);
    CallFuncO(std::function<void(Ref*)> fn, Ref* object) : fn_(std::move(fn)), object_(object) {}
    CallFuncO* clone() const override { return create(fn_, object_.get()); }
    CallFuncO* reverse() const override { return clone(); }
    Ref* object() const { return object_.get(); }

protected:
    void execute() override;

private:
    std::function<void(Ref*)> fn_;
    RefPtr<Ref> object_;
};

// Removes the node from its parent (with clean-up by default, which stops its actions).
class RemoveSelf final : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    explicit RemoveSelf(bool cleanup) : cleanup_(cleanup) {}
    RemoveSelf* clone() const override { return create(cleanup_); }

protected:
    void execute() override;

private:
    bool cleanup_;
};

class Show final : public ActionInstant {
public:
    static Show* create();
    Show* clone() const override { return create(); }
    ActionInterval* reverse() const override;

protected:
    void execute() override;
};

class Hide final : public ActionInstant {
public:
    static Hide* create();
    Hide* clone() const override { return create(); }
    ActionInterval* reverse() const override;

protected:
    void execute() override;
};

} // namespace engine
