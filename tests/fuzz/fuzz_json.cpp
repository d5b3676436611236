// The one bounded JSON reader and the conversions to and from engine values.
#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Ref.h"
#include "script/util/TKSutil.h"
#include "tests/fuzz/support/FuzzSupport.h"

#include <rapidjson/document.h>

// Takes accepted input from JSON to engine values, back to JSON and through the reader again. No
// result is compared, so only a crash or sanitizer report counts as a failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rapidjson::Document document;
    if (TKSutil::parseJson(fuzz::text(data, size), document)) {
        engine::Ref* object = TKSutil::json2object(document);
        // Stays null, and is written as such, when the root is neither a dictionary nor an array.
        rapidjson::Document out;
        if (auto* dict = dynamic_cast<engine::Dictionary*>(object)) {
            out.SetObject();
            TKSutil::dict2json(dict, out, out);
        } else if (auto* array = dynamic_cast<engine::Array*>(object)) {
            out.SetArray();
            TKSutil::array2json(array, out, out);
        }
        // The input's length picks the flag, so both settings get exercised.
        const std::string text = TKSutil::toJsonText(out, size % 2 == 0);
        rapidjson::Document again;
        TKSutil::parseJson(text, again);
        TKSutil::toJsonText(document);
    }
    engine::AutoreleasePool::drain();
    return 0;
}
