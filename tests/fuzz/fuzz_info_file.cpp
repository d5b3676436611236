// "info.dat" as the title reads it, and its maintenance text as a dialog would take it.
#include "app/TitleLayer.h"
#include "tests/fuzz/support/FuzzSupport.h"
#include "widgets/ServerText.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TitleLayer::Info info = TitleLayer::readInfo(std::string(fuzz::text(data, size)));
    if (info.lastInfo && *info.lastInfo < 0) std::abort();
    if (limitServerText(info.maintenance).size() > kMaxServerTextChars * 4) std::abort();
    return 0;
}
