// "version.dat" as the content downloader reads it, in both modes, with the names and sizes it
// would act on.
#include "engine/FileUtils.h"
#include "net/GDTDownloader.h"
#include "tests/fuzz/support/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool sceneMode : {false, true}) {
        rapidjson::Document document;
        int version = 0;
        if (!GDTDownloader::readVersionFile(fuzz::text(data, size), sceneMode, document, version)) continue;
        if (version < -1 || version > GDTDownloader::kMaxVersion) std::abort();
        auto files = document.FindMember("files");
        if (files == document.MemberEnd() || !files->value.IsArray()) continue;
        for (const auto& name : files->value.GetArray())
            if (name.IsString()) engine::FileUtils::isConfinedRelativePath(name.GetString());
    }
    return 0;
}
