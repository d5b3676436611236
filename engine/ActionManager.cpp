/*
 * Runs the actions of nodes, one entry per target. targets_ owns the entries, while byTarget_ and
 * byAction_ point into them; the entries sit behind unique_ptr so those pointers survive growth of
 * the vector. While update or a bulk removal is walking the lists, removal only empties slots, and
 * compact later drops the empty slots and entries. The manager retains each target and action
 * until it is removed.
 */
#include "engine/ActionManager.h"

#include "engine/Node.h"
#include "engine/actions/Action.h"

#include <algorithm>

namespace engine {

ActionManager& ActionManager::shared()
{
    // Never destroyed, like the scheduler: releasing nodes at exit would call back into it.
    static ActionManager* instance = new ActionManager;
    return *instance;
}

ActionManager::TargetActions* ActionManager::find(const Node* target) const
{
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? nullptr : it->second;
}

Action* ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (!action || !target) return nullptr;
    // An action can belong to one entry only, so adding one that is already running starts a
    // clone. Callers must keep the returned pointer to reach it.
    if (byAction_.count(action)) action = action->clone();
    TargetActions* entry = find(target);
    if (!entry) {
        targets_.push_back(std::make_unique<TargetActions>(TargetActions{target, {}, paused}));
        entry = targets_.back().get();
        byTarget_[target] = entry;
        // One retain per target, however many actions it has; compact gives it back.
        target->retain();
    }
    // The flag belongs to the whole target, so adding an unpaused action also resumes the others.
    entry->paused = paused;
    action->retain();
    entry->actions.push_back(action);
    byAction_[action] = entry;
    // Started last, so code run by the start already finds the action registered.
    action->startWithTarget(target);
    return action;
}

void ActionManager::removeAt(TargetActions& entry, size_t index)
{
    Action* action = entry.actions[index];
    // The slot and the map entry are cleared before stop(), so a removal made from inside it finds
    // nothing to do twice. Outside a pass, compact may delete `entry`, which must not be used
    // after this method returns.
    entry.actions[index] = nullptr;
    byAction_.erase(action);
    action->stop();
    // Deferred: the action may be the one running right now (a call-back stopping its own sequence).
    action->autorelease();
    if (!stepping_) compact();
}

void ActionManager::compact()
{
    for (auto& entry : targets_) std::erase(entry->actions, nullptr);
    std::erase_if(targets_, [this](const std::unique_ptr<TargetActions>& entry) {
        if (!entry->actions.empty()) return false;
        // The lookup has to go before the entry is destroyed, or it would dangle.
        byTarget_.erase(entry->target);
        // Deferred so that a node's destruction does not run in the middle of this erase.
        entry->target->autorelease();
        return true;
    });
}

void ActionManager::removeAction(Action* action)
{
    auto it = byAction_.find(action);
    if (it == byAction_.end()) return;
    TargetActions& entry = *it->second;
    auto pos = std::find(entry.actions.begin(), entry.actions.end(), action);
    removeAt(entry, static_cast<size_t>(pos - entry.actions.begin()));
}

void ActionManager::removeActionByTag(int tag, const Node* target)
{
    TargetActions* entry = find(target);
    if (!entry) return;
    for (size_t i = 0; i < entry->actions.size(); ++i) {
        if (entry->actions[i] && entry->actions[i]->tag() == tag) {
            // Only the earliest match is removed. The loop must end here because the entry may be
            // gone.
            removeAt(*entry, i);
            return;
        }
    }
}

void ActionManager::removeAllActionsFromTarget(const Node* target)
{
    TargetActions* entry = find(target);
    if (!entry) return;
    // The old value is restored because this may run inside update, which then does the
    // compacting. Without the flag, removing a target's last action would delete the entry while
    // the loop still reads it.
    bool wasStepping = stepping_;
    stepping_ = true;  // keep the slots in place while removing them one by one
    for (size_t i = 0; i < entry->actions.size(); ++i)
        if (entry->actions[i]) removeAt(*entry, i);
    stepping_ = wasStepping;
    if (!stepping_) compact();
}

void ActionManager::removeAllActions()
{
    // Works on a copy, since each removal can shrink targets_.
    std::vector<const Node*> targets;
    for (auto& entry : targets_) targets.push_back(entry->target);
    for (const Node* target : targets) removeAllActionsFromTarget(target);
}

Action* ActionManager::actionByTag(int tag, const Node* target) const
{
    if (TargetActions* entry = find(target))
        for (Action* action : entry->actions)
            if (action && action->tag() == tag) return action;
    return nullptr;
}

size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const
{
    TargetActions* entry = find(target);
    if (!entry) return 0;
    // Slots emptied during a pass are still in the list and must not count.
    return static_cast<size_t>(std::count_if(entry->actions.begin(), entry->actions.end(),
                                             [](Action* a) { return a != nullptr; }));
}

bool ActionManager::isRunning(const Action* action) const { return byAction_.count(action) > 0; }

void ActionManager::finishAction(Action* action)
{
    if (!isRunning(action)) return;
    // Keeps the action alive through finish(), which may lead to its removal; removeAction then
    // does nothing.
    action->retain();
    action->finish();
    removeAction(action);
    action->release();
}

void ActionManager::pauseTarget(const Node* target)
{
    if (TargetActions* entry = find(target)) entry->paused = true;
}

void ActionManager::resumeTarget(const Node* target)
{
    if (TargetActions* entry = find(target)) entry->paused = false;
}

void ActionManager::update(float dt)
{
    stepping_ = true;
    // Targets and actions added during this pass start in the next one.
    size_t targetCount = targets_.size();
    for (size_t i = 0; i < targetCount; ++i) {
        TargetActions& entry = *targets_[i];
        // Read when this target's turn comes: an action added by one of its own steps waits for
        // the next pass. The paused flag is tested before each action, so a step that pauses its
        // target also holds back the rest.
        size_t actionCount = entry.actions.size();
        for (size_t j = 0; j < actionCount && !entry.paused; ++j) {
            Action* action = entry.actions[j];
            if (!action) continue;
            action->step(dt);
            // The step may have removed the action (or all of the target's actions).
            if (entry.actions[j] == action && action->isDone()) removeAt(entry, j);
        }
    }
    stepping_ = false;
    compact();
}

} // namespace engine
