/*
 * Stores a picture's settings in its target image layer without drawing them. setParam reads the
 * values and play copies them to the layer, then moves on to the next command.
 */
#include "script/commands/TKSimage.h"

#include "script/ImageLayer.h"
#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"
#include "script/util/TKSutil.h"

void TKSimage::setParam(const rapidjson::Value& params)
{
    file_ = script_params::text(params, "file");
    target_ = script_params::text(params, "target");
    // Missing numbers keep ImageLayer's own marker values, so the layer can tell "not given" from
    // a real 0.
    x_ = script_params::integer(params, "x", ImageLayer::kNotGiven);
    y_ = script_params::integer(params, "y", ImageLayer::kNotGiven);
    alpha_ = script_params::number(params, "alpha", ImageLayer::kNotGivenNumber);
    spineScale_ = script_params::number(params, "spineScale", ImageLayer::kNotGivenNumber);
    flipX_ = script_params::flag(params, "flipX");
    // Without this member spineClothes_ stays as it was, null on a fresh command, and play passes
    // that on.
    if (const rapidjson::Value* clothes = script_params::object(params, "spineClothes")) spineClothes_ = TKSutil::json2dict(*clothes);
}

void TKSimage::play(ScriptLauncher* launcher)
{
    launcher->setState(ScriptLauncher::Jumping);
    // A target that names no image layer (a text layer, an area, nothing) changes nothing.
    if (auto* layer = dynamic_cast<ImageLayer*>(launcher->findLayer(target_))) {
        layer->setFileName(file_);
        layer->setImgX(x_);
        layer->setImgY(y_);
        layer->setImgAlpha(alpha_);
        layer->setUseLayer(true);
        // The line must have been given through setScript before play, since setParam does not
        // fill it.
        layer->setScript(script_);
        layer->setSpineScale(spineScale_);
        layer->setFlipX(flipX_);
        layer->setspineClothes(spineClothes_.get());
    }
    launcher->setState(ScriptLauncher::Ready);
    launcher->playNext();
}
