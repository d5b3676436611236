/*
 * Maps a command's mode text to its CommandSpec: makeCommandTable passes one empty table to the
 * register functions in turn, add refuses a second spec for the same mode, and find looks a spec
 * up.
 */
#include "server/core/Command.h"

#include "server/core/ServerError.h"

namespace server {

void CommandTable::add(std::string mode, CommandSpec spec) {
    // emplace copies the mode, so the text is still intact for the error message.
    if (!commands_.emplace(mode, std::move(spec)).second) {
        throw ServerError("command registered twice: " + mode);
    }
}

const CommandSpec* CommandTable::find(std::string_view mode) const {
    const auto it = commands_.find(mode);
    return it == commands_.end() ? nullptr : &it->second;
}

CommandTable makeCommandTable() {
    CommandTable table;
    registerAccountCommands(table);
    registerLotteryCommands(table);
    registerPartyCommands(table);
    registerEquipCommands(table);
    registerBattleCommands(table);
    registerStoryCommands(table);
    registerSocialCommands(table);
    registerEventCommands(table);
    registerBossCommands(table);
    return table;
}

} // namespace server
