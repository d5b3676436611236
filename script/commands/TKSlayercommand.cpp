/*
 * Applies one list of spine commands to every skeleton that is a direct child of a layer, and can
 * hold the script until the finite animations are through. play queues the animations and collects
 * their entries; with waiting on, the scheduler then calls update, which resumes the launcher and
 * lets go of the entries through finish. Looping animations are not waited for. A count of -2 goes
 * to a separate object that stays alive through the scheduler and restarts its animation with
 * pauses, even after the command has ended.
 */
#include "script/commands/TKSlayercommand.h"

#include "engine/Random.h"
#include "engine/Scheduler.h"
#include "engine/spine/SkeletonNode.h"
#include "script/ScriptParams.h"
#include "script/SpineCommand.h"
#include "script/util/TKSutil.h"

void TKSlayercommand::setParam(const rapidjson::Value& params)
{
    target_ = script_params::text(params, "target");
    if (const rapidjson::Value* commands = script_params::array(params, "spineCommand")) spineCommand_ = TKSutil::json2array(*commands);
    wait_ = script_params::flag(params, "wait", true);
}

void TKSlayercommand::play(ScriptLauncher* launcher)
{
    launcher->setState(ScriptLauncher::Busy);
    launcher_ = launcher;
    engine::Node* layer = launcher->findLayer(target_);
    engine::RefPtr<engine::Array> commands(spineCommand_ ? SpineUtil::ParseFromArray(spineCommand_.get()) : nullptr);
    if (commands && layer) {
        std::vector<engine::SkeletonNode*> found;
        for (engine::Node* child : layer->children())
            if (auto* node = dynamic_cast<engine::SkeletonNode*>(child)) found.push_back(node);
        for (engine::SkeletonNode* node : found) {
            skeletons_.emplace_back(node);
            for (size_t i = 0; i < commands->count(); ++i) {
                auto* command = commands->at<SpineCommand>(i);
                if (command->clear) node->clearTrack(command->track);
                // A count of 3 queues the animation three times in a row without loop, and each of
                // these entries is waited for.
                if (command->count >= 1) {
                    for (int n = 0; n < command->count; ++n) {
                        auto entry = node->addAnimation(command->track, command->animation, false, 0);
                        // No entry means nothing was queued, so the remaining repeats are dropped.
                        if (!entry) break;
                        entry->setTimeScale(command->timeScale);
                        waited_.push_back(entry);
                    }
                } else if (command->count == -1) {
                    // A looping entry stays out of waited_, since it does not end by itself and
                    // would keep the script busy.
                    if (auto entry = node->addAnimation(command->track, command->animation, true, 0)) entry->setTimeScale(command->timeScale);
                } else if (command->count == -2) {
                    if (!command->clear) node->clearTrack(command->track);
                    engine::RefPtr<SpineCommand> copy(command->clone());
                    auto* repeat = new SpineRandomRepeat(node, copy.get());
                    repeat->start();
                    // The scheduler's reference, taken in start, keeps the object alive after this
                    // one is given up.
                    repeat->release();
                }
            }
        }
    }
    if (!wait_) {
        waited_.clear();
        skeletons_.clear();
        launcher->setState(ScriptLauncher::Ready);
        launcher->playNext();
        return;
    }
    engine::Scheduler::shared().scheduleUpdateFor(this, 1000);
}

// Ends when every waited entry has ended or left its track, or its skeleton has left the stage.
void TKSlayercommand::update(float)
{
    // Another state means the launcher was moved on from elsewhere, so the command cleans up
    // without calling playNext.
    if (launcher_->getState() != ScriptLauncher::Busy) {
        finish();
        return;
    }
    bool stageGone = false;
    for (auto& node : skeletons_) stageGone = stageGone || !node->parent();
    bool pending = false;
    for (auto& entry : waited_) pending = pending || !entry->hasEnded();
    if (pending && !stageGone) return;
    // finish may drop the last reference to this command, so launcher_ must not be read after it;
    // the local reference carries the launcher through the last two calls.
    engine::RefPtr<ScriptLauncher> launcher(launcher_);
    finish();
    launcher->setState(ScriptLauncher::Ready);
    launcher->playNext();
}

void TKSlayercommand::finish()
{
    // Unscheduling may drop the last reference while the vectors still have to be cleared.
    engine::RefPtr<TKSlayercommand> keep(this);
    engine::Scheduler::shared().unscheduleUpdate(this);
    waited_.clear();
    skeletons_.clear();
}

SpineRandomRepeat::SpineRandomRepeat(engine::SkeletonNode* skeleton, SpineCommand* command) : skeleton_(skeleton), command_(command) {}

void SpineRandomRepeat::start()
{
    engine::Scheduler::shared().scheduleUpdateFor(this, 1000);
}

void SpineRandomRepeat::stop()
{
    engine::RefPtr<SpineRandomRepeat> keep(this);
    engine::Scheduler::shared().unscheduleUpdate(this);
    skeleton_ = nullptr;
    command_ = nullptr;
    entry_.reset();
}

void SpineRandomRepeat::update(float dt)
{
    if (!skeleton_ || !skeleton_->parent()) {
        stop();
        return;
    }
    if (!entry_) {
        entry_ = skeleton_->setAnimation(command_->track, command_->animation, false);
        if (!entry_) {
            stop();
            return;
        }
        entry_->setTimeScale(command_->timeScale);
        // No extra pause for a bound of 0 or less.
        float extra = command_->random > 0 ? float(engine::random32Modulo(uint32_t(command_->random))) / 1000.0f : 0.0f;
        // A time scale of 0 or less cannot serve as divisor and counts as 1.
        float speed = command_->timeScale > 0 ? command_->timeScale : 1.0f;
        // Time until the next start, in seconds: a delay of 2000, an animation of 1.5 s at time
        // scale 1.5 and a drawn value of 400 give 2 + 1 + 0.4 = 3.4.
        timeLeft_ = command_->delay / 1000.0f + entry_->animationEnd() / speed + extra;
        return;
    }
    auto current = skeleton_->current(command_->track);
    // A different entry on the track means another animation took it over. An empty track does not
    // count as that, so the pause after the animation can run on.
    if (current && current != entry_) {
        stop();
        return;
    }
    timeLeft_ -= dt;
    // Without an entry the next update starts the animation again and draws a new pause.
    if (timeLeft_ <= 0) entry_.reset();
}
