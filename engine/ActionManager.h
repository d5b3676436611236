#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class Action;
class Node;

// Steps the running actions of every node once a frame (the scheduler calls update).
// Running actions and their targets are retained until the action ends or is removed.
// Targets are served in the order they got their first action, actions in the order added.
class ActionManager {
public:
    static ActionManager& shared();

    // Starts the action on the target. An action already running elsewhere is not shared:
    // a copy runs instead, and the action actually running is returned.
    Action* addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, const Node* target);
    void removeAllActionsFromTarget(const Node* target);
    void removeAllActions();
    Action* actionByTag(int tag, const Node* target) const;
    size_t numberOfRunningActionsInTarget(const Node* target) const;
    bool isRunning(const Action* action) const;
    // Brings the action to its end state, then removes it.
    void finishAction(Action* action);

    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);

    void update(float dt);

private:
    struct TargetActions {
        Node* target;
        std::vector<Action*> actions;  // retained; null slots are removed after a step
        bool paused = false;
    };

    ActionManager() = default;
    TargetActions* find(const Node* target) const;
    void removeAt(TargetActions& entry, size_t index);
    void compact();

    std::vector<std::unique_ptr<TargetActions>> targets_;
    std::unordered_map<const Node*, TargetActions*> byTarget_;
    std::unordered_map<const Action*, TargetActions*> byAction_;
    bool stepping_ = false;
};

} // namespace engine
