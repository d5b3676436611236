#include "script/commands/TKScall.h"
#include "script/commands/TKSdeferred.h"
#include "script/commands/TKSendselect.h"
#include "script/commands/TKSexternal.h"
#include "script/commands/TKSif.h"
#include "script/commands/TKSmessage.h"
#include "script/commands/TKSparams.h"
#include "script/commands/TKSselect.h"
#include "script/commands/TKSselectlabel.h"
#include "script/commands/TKSwait.h"
#include "script/util/TKSutil.h"

#include <array>

namespace {

template <class T>
ITKSScript* make(std::string_view)
{
    return new T();
}

ITKSScript* deferred(std::string_view name)
{
    return new TKSdeferred(std::string(name));
}

struct Entry {
    const char* name;
    ITKSScript* (*factory)(std::string_view);
};

// Script names in the order they are compared.
constexpr std::array<Entry, 26> kTable{{
    {"image", make<TKSimage>},
    {"alphafade", deferred},
    {"message", make<TKSmessage>},
    {"wait", make<TKSwait>},
    {"alphamask", deferred},
    {"movie", deferred},
    {"sound", deferred},
    {"soundfade", deferred},
    {"se", deferred},
    {"colorflush", deferred},
    {"params", make<TKSparams>},
    {"sestop", deferred},
    {"if", make<TKSif>},
    {"effect", deferred},
    {"call", make<TKScall>},
    {"effectcommand", deferred},
    {"blind", deferred},
    {"mosaic", deferred},
    {"zoom", deferred},
    {"screeneffect", deferred},
    {"particle", deferred},
    {"external", make<TKSexternal>},
    {"select", make<TKSselect>},
    {"selectlabel", make<TKSselectlabel>},
    {"endselect", make<TKSendselect>},
    {"layercommand", deferred},
}};

} // namespace

ITKSScript* TKSutil::scriptClsForName(std::string_view name)
{
    for (const Entry& entry : kTable)
        if (name == entry.name) return entry.factory(name);
    return nullptr;
}
