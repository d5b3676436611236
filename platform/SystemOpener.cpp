#include "platform/SystemOpener.h"

#include "platform/Process.h"
#include "platform/UrlText.h"

namespace {

std::string& openerCommand()
{
    static std::string command = "xdg-open";
    return command;
}

SystemOpener::Launcher& launcher()
{
    static SystemOpener::Launcher current;
    return current;
}

} // namespace

bool SystemOpener::openURL(const std::string& address)
{
    std::string kind = url_text::scheme(address);
    if (kind != "http" && kind != "https" && kind != "mailto")
        return false;
    std::vector<std::string> argv{openerCommand(), url_text::encodeUnsafeBytes(address)};
    if (launcher())
        return launcher()(argv);
    return process::spawnDetached(argv);
}

void SystemOpener::setCommand(const std::string& command)
{
    openerCommand() = command.empty() ? "xdg-open" : command;
}

const std::string& SystemOpener::command()
{
    return openerCommand();
}

void SystemOpener::setLauncher(Launcher replacement)
{
    launcher() = std::move(replacement);
}
