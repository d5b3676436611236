/*
 * Turns a list of patterns into one action on the target layer. play walks the patterns in order:
 * moves and vibrations become actions joined in a sequence, while a colour matrix is applied at
 * once and blended in by its own sprite. The script advances from one of several places: the
 * sprite's callback, effectComplete, or play itself for skipped, non-waiting or empty effects.
 * done_ guards against advancing twice, and runningEffects holds the effects that do not wait.
 */
#include "script/commands/TKSeffect.h"

#include "engine/Dictionary.h"
#include "engine/RenderTexture.h"
#include "engine/Value.h"
#include "engine/actions/Actions.h"
#include "script/ImageLayer.h"
#include "script/ScriptParams.h"
#include "script/TKSColortransformSprite.h"
#include "script/commands/TransitionSupport.h"
#include "script/util/TKSutil.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr const char* kColorProgram = "shader/ColorTransform.fsh";

// With five entries to a row, indexes 0, 6 and 12 are the diagonal of the first three rows. The
// comparison is exact, so a value slightly off 1 or 0 still gets the shader.
bool isIdentity(const std::array<float, 20>& m)
{
    return m[0] == 1 && m[6] == 1 && m[12] == 1 && m[1] == 0 && m[2] == 0 && m[5] == 0 && m[7] == 0 && m[10] == 0 && m[11] == 0;
}

// Walks depth first and includes the node itself, so a target that is an image layer is found as
// well as those below it. The node must not be null.
void collectImageLayers(engine::Node* node, std::vector<ImageLayer*>& out)
{
    if (auto* layer = dynamic_cast<ImageLayer*>(node)) out.push_back(layer);
    for (engine::Node* child : node->children()) collectImageLayers(child, out);
}

uint8_t opacityOf(double alpha)
{
    // 0.5 gives 127.5 and so 127; 1.2 gives 306 and is held at 255.
    return static_cast<uint8_t>(std::clamp(std::floor(alpha * 255), 0.0, 255.0));
}

} // namespace

void TKSeffect::setParam(const rapidjson::Value& params)
{
    patterns_ = engine::Array::create();
    // Entries that are not objects are dropped here, which lets play and applyColorMatrix treat
    // every element as a dictionary.
    if (const rapidjson::Value* patterns = script_params::array(params, "patterns"))
        for (const rapidjson::Value& pattern : patterns->GetArray())
            if (pattern.IsObject()) patterns_->add(TKSutil::json2dict(pattern));
    id_ = script_params::text(params, "id");
    // Effects that do not wait are stored under their id, so one without a name gets a generated
    // key.
    if (id_.empty()) id_ = TKSutil::createId();
    target_ = script_params::text(params, "target");
    wait_ = script_params::flag(params, "wait", true);
    loop_ = script_params::flag(params, "loop");
    // A loop never completes, so it cannot be waited for: it runs on under its id.
    if (loop_) wait_ = false;
}

// Returns false only when the matrix is unusable, before anything on the stage has changed. True
// means the colour change was applied, even if the sprite could not be made and the blend ended at
// once.
bool TKSeffect::applyColorMatrix(engine::Node* node, const engine::Dictionary* pattern, float duration)
{
    engine::Dictionary* params = pattern->getDictionary("params");
    engine::Array* values = params ? params->getArray("matrix") : nullptr;
    if (!values || values->count() != 20) return false;
    std::array<float, 20> matrix{};
    for (size_t i = 0; i < 20; ++i) {
        auto* number = values->at<engine::Double>(i);
        if (!number) return false;
        matrix[i] = static_cast<float>(number->value());
    }
    ScriptLauncher* launcher = launcher_.get();
    // This comes before the layers change their shader, so that the old colours are still there
    // for the blend.
    launcher->front2mask();
    std::vector<ImageLayer*> layers;
    collectImageLayers(node, layers);
    bool identity = isIdentity(matrix);
    for (ImageLayer* layer : layers) {
        // An identity matrix takes the shader off the layer instead of running one with no visible
        // result.
        if (identity) layer->setProgram(nullptr);
        else layer->loadShaderProgram(kColorProgram, matrix.data());
    }
    engine::Texture* old = transition::snapshot(launcher, "TKScolortransform");
    bool alone = true;
    for (size_t i = 0; i < patterns_->count(); ++i) {
        std::string kind = patterns_->at<engine::Dictionary>(i)->getString("pattern");
        // A colour matrix next to a "move" gives false: then the end of the sprite only removes
        // it, and the actions advance the script.
        alone = alone && kind != "move" && kind != "vibration";
    }
    // The callback holds the command, whose launcher_ in turn keeps the plain launcher pointer
    // valid.
    engine::RefPtr<TKSeffect> self(this);
    // Only an effect of colour matrices alone ends with its sprite; the others end with their actions.
    auto done = [launcher, self, alone] {
        if (engine::Node* area = launcher->getAllImageLayer()) area->removeChildByTag(transition::kColorTransformTag);
        // The Busy test leaves the flow alone if the launcher was stopped or taken over during the
        // blend.
        if (alone && !self->done_ && launcher->getState() == ScriptLauncher::Busy) {
            self->done_ = true;
            launcher->setState(ScriptLauncher::Ready);
            launcher->playNext();
        }
    };
    // One tag serves all colour blends, so a second matrix replaces the sprite of the first.
    if (engine::Node* area = launcher->getAllImageLayer()) area->removeChildByTag(transition::kColorTransformTag);
    TKSColortransformSprite* sprite = TKSColortransformSprite::createSprite(old, duration, matrix.data());
    if (launcher->getMaskLayer()) launcher->getMaskLayer()->clear({0, 0, 0, 0});
    if (!sprite) {
        done();
        return true;
    }
    sprite->setPosition({-launcher->getScreenWidth() / 2.0f, -launcher->getScreenHeight() / 2.0f});
    sprite->setCallFunc(done);
    launcher->getAllImageLayer()->addChild(sprite, transition::kSpriteZ, transition::kColorTransformTag);
    // Without its shader the sprite cannot blend, so the change ends here.
    if (!sprite->loadShaderProgram(kColorProgram)) done();
    return true;
}

void TKSeffect::play(ScriptLauncher* launcher)
{
    launcher_ = launcher;
    launcher->setState(ScriptLauncher::Busy);
    launcher->screenFlip();
    engine::Node* node = launcher->findLayer(target_);
    // p carries the end position from pattern to pattern. Two moves with "$x" of 100 and 50 from x
    // = 0 go to 100 and then 150, and a vibration after them swings around 150.
    engine::Vec2 p = node->position();
    const float width = float(launcher->getScreenWidth());
    bool skip = launcher->getSkipMode();
    std::vector<engine::ActionInterval*> actions;
    bool colorMatrix = false;
    engine::RefPtr<TKSeffect> keep(this);
    for (size_t i = 0; i < patterns_->count(); ++i) {
        auto* pattern = patterns_->at<engine::Dictionary>(i);
        std::string kind = pattern->getString("pattern");
        float time = float(pattern->getNumber("time", 1000) / 1000);
        engine::ActionInterval* action = nullptr;
        if (kind == "move") {
            engine::Dictionary* params = pattern->getDictionary("params");
            if (params) {
                // "$" keys are offsets, plain keys are stage positions; when both are given the
                // plain one wins because it is applied last. On a width of 960, x = 100 becomes
                // -380, and y = 50 becomes -50 since script y grows downwards.
                if (params->has("$x")) p.x += float(params->getNumber("$x"));
                if (params->has("$y")) p.y -= float(params->getNumber("$y"));
                if (params->has("x")) p.x = float(params->getNumber("x")) - width / 2;
                if (params->has("y")) p.y = -float(params->getNumber("y"));
            }
            action = engine::MoveTo::create(time, p);
            if (params && params->has("alpha"))
                action = engine::Spawn::create({action, engine::FadeTo::create(time, opacityOf(params->getNumber("alpha")))});
        } else if (kind == "vibration") {
            double repeat = pattern->getNumber("repeat", 2);
            float amplitude = float(pattern->getNumber("x", 5));
            if (pattern->has("y")) amplitude = float(pattern->getNumber("y"));
            // Each repeat is two swings, and one more segment returns to p. A repeat of 2 over 1 s
            // makes 5 segments of 0.2 s.
            double parts = 2 * repeat + 1;
            // A swing count that leaves no segment cannot be timed: the pattern is skipped.
            if (parts > 0 && std::isfinite(parts)) {
                float segment = float(time / parts);
                std::vector<engine::ActionInterval*> swings;
                // The cap bounds how many actions are built for a huge repeat count.
                for (int n = 0; n < int(std::min(repeat, 10000.0)); ++n) {
                    swings.push_back(engine::MoveTo::create(segment, {p.x + amplitude, p.y}));
                    swings.push_back(engine::MoveTo::create(segment, {p.x - amplitude, p.y}));
                }
                swings.push_back(engine::MoveTo::create(segment, p));
                action = engine::Sequence::create(swings);
            }
        } else if (kind == "colorMatrix") {
            // The call stands left of ||, so each matrix is applied even when an earlier one
            // succeeded.
            colorMatrix = applyColorMatrix(node, pattern, skip ? 0 : time) || colorMatrix;
            // The callback has already advanced the script; going on would advance it again.
            if (done_) return;
        }
        if (!action) continue;
        std::string ease = pattern->getString("ease"), easeType = pattern->getString("easeType");
        if (!ease.empty() && !easeType.empty()) action = TKSutil::easingCreater(easeType, ease, action);
        actions.push_back(action);
    }
    if (actions.empty()) {
        // Colour matrices alone end with their sprite; nothing usable at all ends here.
        if (!colorMatrix) {
            done_ = true;
            launcher->setState(ScriptLauncher::Ready);
            launcher->playNext();
        }
        return;
    }
    engine::Action* final = nullptr;
    if (loop_) {
        final = engine::Repeat::create(engine::Sequence::create(actions), kLoopTimes);
    } else {
        // The sequence holds the command through keep and the command holds the sequence in
        // action_, until effectComplete clears action_. A loop gets no completion step.
        actions.push_back(engine::CallFunc::create([keep] { keep->effectComplete(); }));
        final = engine::Sequence::create(actions);
    }
    action_ = final;
    // Stored before it runs, so that effectComplete finds the entry whenever the action ends.
    if (!wait_) launcher->runningEffects->set(id_, final);
    node->runAction(final);
    if (skip) {
        // To its end state at once; its completion must not advance the script a second time.
        skipping_ = true;
        node->finishAction(final);
        // A skipped loop has no completion step to remove its entry, so it is removed here.
        launcher->runningEffects->remove(id_);
        skipping_ = false;
        done_ = true;
        launcher->setState(ScriptLauncher::Ready);
        launcher->playNext();
        return;
    }
    if (!wait_) {
        launcher->setState(ScriptLauncher::Ready);
        launcher->playNext();
    }
}

void TKSeffect::effectComplete()
{
    // Clearing action_ may free the sequence and with it the callback's reference to this command.
    engine::RefPtr<TKSeffect> keep(this);
    // A later effect may have taken the same id; only this command's own entry is removed.
    if (launcher_->runningEffects->get(id_) == action_.get()) launcher_->runningEffects->remove(id_);
    action_ = nullptr;
    if (!wait_ || skipping_ || done_) return;
    done_ = true;
    if (launcher_->getState() == ScriptLauncher::Busy) {
        launcher_->setState(ScriptLauncher::Ready);
        launcher_->playNext();
    }
}
