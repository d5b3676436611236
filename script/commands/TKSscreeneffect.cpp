/*
 * Builds a chain of short moves and scalings for a layer, runs it and lets the script go on from
 * its last step. The layer's position and scale are read first, and the closing movement returns
 * to exactly these values, so the relative steps before it need not cancel out. Skip mode and an
 * unknown type go on without any movement.
 */
#include "script/commands/TKSscreeneffect.h"

#include "engine/actions/Actions.h"
#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"

#include <vector>

void TKSscreeneffect::setParam(const rapidjson::Value& params)
{
    target_ = script_params::text(params, "target");
    type_ = script_params::text(params, "type");
    x_ = script_params::integer(params, "x", 0);
    y_ = script_params::integer(params, "y", 0);
    scale_ = script_params::number(params, "scale", 1.05);
    time_ = script_params::number(params, "time", 500);
}

void TKSscreeneffect::play(ScriptLauncher* launcher)
{
    if (launcher->getSkipMode()) {
        launcher->setState(ScriptLauncher::Ready);
        launcher->playNext();
        return;
    }
    launcher->setState(ScriptLauncher::ScreenEffect);
    launcher->getSystemArea()->setVisible(false);
    engine::Node* node = launcher->findLayer(target_);
    const engine::Vec2 p = node->position();
    const float s0 = node->scale(), s = float(scale_), t = float(time_ / 1000);
    const float x = float(x_), y = float(y_);
    auto back = [&](float d) { return engine::Spawn::create({engine::MoveTo::create(d, p), engine::ScaleTo::create(d, s0)}); };
    std::vector<engine::ActionInterval*> steps;
    if (type_ == "star") {
        float g = t / 5;
        // With x = 10 the layer stands at (-10, 10), (10, -10), (-10, -10) and (10, 10) from its
        // place, then returns. y is not used here.
        steps = {engine::Spawn::create({engine::MoveBy::create(g, {-x, x}), engine::ScaleBy::create(g, s)}),
                 engine::MoveBy::create(g, {2 * x, -2 * x}), engine::MoveBy::create(g, {-2 * x, 0}),
                 engine::MoveBy::create(g, {2 * x, 2 * x}), back(g)};
    } else if (type_ == "shake2small" || type_ == "shake2big") {
        // The first and last steps take a twelfth of the time each and the five swings a sixth
        // each, which adds up to the whole time.
        float r = t / 12;
        bool small = type_ == "shake2small";
        if (small) steps.push_back(engine::Spawn::create({engine::MoveBy::create(r, {x, y}), engine::ScaleBy::create(r, s)}));
        else steps.push_back(engine::ScaleBy::create(r, s));
        for (int i = 1; i <= 5; ++i) {
            // The swings change sides and shrink for the small form but grow for the big one: x =
            // 8 gives 14, 12, 10, 8, 6 or 2, 4, 6, 8, 10.
            float dx = small ? 2 * x - x * i / 4.0f : x * i / 4.0f;
            float dy = small ? 2 * y - y * i / 4.0f : y * i / 4.0f;
            float sign = i % 2 ? -1.0f : 1.0f;
            steps.push_back(engine::MoveBy::create(t / 6, {sign * dx, sign * dy}));
        }
        steps.push_back(back(r));
    } else if (type_ == "shake") {
        float r = t / 12;
        engine::MoveBy* swing = engine::MoveBy::create(r, {-2 * x, -2 * y});
        // The layer goes to (x, y) and then swings between (-x, -y) and (x, y); reversing and
        // cloning give each swing its own action.
        steps = {engine::Spawn::create({engine::MoveBy::create(r, {x, y}), engine::ScaleBy::create(r, s)}), swing, swing->reverse(),
                 swing->clone(), swing->reverse(), back(r)};
    }
    if (steps.empty()) {
        launcher->setState(ScriptLauncher::Ready);
        launcher->playNext();
        return;
    }
    engine::RefPtr<ScriptLauncher> keep(launcher);
    // The captured reference keeps the launcher alive until the action is done with.
    steps.push_back(engine::CallFunc::create([keep] {
        keep->setState(ScriptLauncher::Ready);
        keep->playNext();
    }));
    node->runAction(engine::Sequence::create(steps));
}
