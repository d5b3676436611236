/*
 * Turns a command name from a script into a new command object. TKSutil::scriptClsForName() walks
 * a fixed table of names and factories and calls the factory of the matching entry. The factories
 * all come from one template, so adding a command takes its header, a table entry and a larger
 * array size.
 */
#include "script/commands/TKScall.h"
#include "script/commands/TKSalphafade.h"
#include "script/commands/TKSalphamask.h"
#include "script/commands/TKSblind.h"
#include "script/commands/TKScolorflush.h"
#include "script/commands/TKSeffect.h"
#include "script/commands/TKSeffectcommand.h"
#include "script/commands/TKSimage.h"
#include "script/commands/TKSlayercommand.h"
#include "script/commands/TKSmosaic.h"
#include "script/commands/TKSmovie.h"
#include "script/commands/TKSparticle.h"
#include "script/commands/TKSscreeneffect.h"
#include "script/commands/TKSse.h"
#include "script/commands/TKSsestop.h"
#include "script/commands/TKSsound.h"
#include "script/commands/TKSsoundfade.h"
#include "script/commands/TKSzoom.h"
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

// T needs a default constructor and must derive from ITKSScript. The name is ignored; it is there
// to fit Entry::factory. The object comes from new, so the caller has to release it, as loadData()
// does with its probe.
template <class T>
ITKSScript* make(std::string_view)
{
    return new T();
}

// Holds only plain pointers, so the table can be a compile-time constant.
struct Entry {
    const char* name;
    ITKSScript* (*factory)(std::string_view);
};

// Script names in the order they are compared.
constexpr std::array<Entry, 26> kTable{{
    {"image", make<TKSimage>},
    {"alphafade", make<TKSalphafade>},
    {"message", make<TKSmessage>},
    {"wait", make<TKSwait>},
    {"alphamask", make<TKSalphamask>},
    {"movie", make<TKSmovie>},
    {"sound", make<TKSsound>},
    {"soundfade", make<TKSsoundfade>},
    {"se", make<TKSse>},
    {"colorflush", make<TKScolorflush>},
    {"params", make<TKSparams>},
    {"sestop", make<TKSsestop>},
    {"if", make<TKSif>},
    {"effect", make<TKSeffect>},
    {"call", make<TKScall>},
    {"effectcommand", make<TKSeffectcommand>},
    {"blind", make<TKSblind>},
    {"mosaic", make<TKSmosaic>},
    {"zoom", make<TKSzoom>},
    {"screeneffect", make<TKSscreeneffect>},
    {"particle", make<TKSparticle>},
    {"external", make<TKSexternal>},
    {"select", make<TKSselect>},
    {"selectlabel", make<TKSselectlabel>},
    {"endselect", make<TKSendselect>},
    {"layercommand", make<TKSlayercommand>},
}};

} // namespace

ITKSScript* TKSutil::scriptClsForName(std::string_view name)
{
    // The whole name must match, in the same case: "select" passes over "se" and goes on to its
    // own entry. As no name occurs twice, the order affects only the number of comparisons.
    for (const Entry& entry : kTable)
        if (name == entry.name) return entry.factory(name);
    // An unknown or empty name gives null, so the result must be tested before use.
    return nullptr;
}
