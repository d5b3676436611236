/*
 * Passes address opening and the identifier request straight on to the platform classes.
 */
#include "script/util/TKSutil.h"

#include "platform/OpenUDIDBridge.h"
#include "platform/SystemOpener.h"

void TKSutil::openURL(const std::string& address)
{
    SystemOpener::openURL(address);
}

std::string TKSutil::OpenUDID()
{
    return OpenUDIDBridge::storedIdentifier();
}
