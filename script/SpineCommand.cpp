/*
 * Turns lists of animation settings into command objects. A JSON text is parsed and converted to
 * engine arrays, which then take the same path as arrays passed in directly. Results are new
 * autoreleased objects, so a caller that keeps one must retain it.
 */
#include "script/SpineCommand.h"

#include "engine/Value.h"
#include "script/util/TKSutil.h"

#include <cmath>
#include <limits>

namespace {

double numberAt(const engine::Array* array, size_t index, double fallback)
{
    engine::Ref* value = array->at(index);
    if (auto* d = dynamic_cast<engine::Double*>(value)) return d->value();
    if (auto* i = dynamic_cast<engine::Integer*>(value)) return i->value();
    if (auto* f = dynamic_cast<engine::Float*>(value)) return f->value();
    return fallback;
}

// Clamps before the cast, since casting a double outside the range of int is undefined: 2.9 gives
// 2, -2.9 gives -2 and 3e9 gives 2147483647. NaN and infinities give the fallback.
int integerAt(const engine::Array* array, size_t index, int fallback)
{
    double v = numberAt(array, index, fallback);
    if (!std::isfinite(v)) return fallback;
    v = std::trunc(v);
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

} // namespace

SpineCommand* SpineCommand::create()
{
    return engine::makeAutoreleased<SpineCommand>();
}

SpineCommand* SpineCommand::clone() const
{
    SpineCommand* copy = create();
    // Copied field by field, so a field added to the class must be added here too.
    copy->animation = animation;
    copy->track = track;
    copy->count = count;
    copy->delay = delay;
    copy->random = random;
    copy->timeScale = timeScale;
    copy->clear = clear;
    return copy;
}

engine::Array* SpineUtil::ParseFromArray(const engine::Array* arrays)
{
    engine::Array* out = engine::Array::create();
    if (!arrays) return out;
    for (size_t i = 0; i < arrays->count(); ++i) {
        auto* entry = arrays->at<engine::Array>(i);
        if (!entry) continue;
        SpineCommand* command = SpineCommand::create();
        // An entry ["walk", 1, 2.7] gives track 1, count 2, no delay and time scale 1.
        if (auto* name = entry->at<engine::String>(0)) command->animation = name->value();
        command->track = integerAt(entry, 1, 0);
        command->count = integerAt(entry, 2, 0);
        command->delay = static_cast<float>(numberAt(entry, 3, 0));
        command->random = integerAt(entry, 4, 0);
        command->timeScale = static_cast<float>(numberAt(entry, 5, 1));
        if (auto* flag = entry->at<engine::Boolean>(6)) command->clear = flag->value();
        out->add(command);
    }
    return out;
}

engine::Array* SpineUtil::Parse(const std::string& json)
{
    rapidjson::Document document;
    if (!TKSutil::parseJson(json, document) || !document.IsArray()) return engine::Array::create();
    // Needed only during the conversion, as the commands hold their own values.
    engine::RefPtr<engine::Array> arrays(TKSutil::json2array(document));
    return ParseFromArray(arrays.get());
}
