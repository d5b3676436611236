#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "server/core/Store.h"

namespace server {

class ServerSecret;
struct GameContent;
struct StarterKit;

// Thrown by a handler to answer "success" false with this text (shown to the player); the
// command's transaction is rolled back. A handler may run more than once for one request (the
// store retries conflicts), so it keeps no state outside its transaction and its reply.
class CommandFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The account a request's "userId" names.
struct Account {
    int64_t rowId = 0;
    std::string userId;
};

struct CommandContext {
    Session& db;                     // the command's transaction
    const ServerSecret& secret;
    const StarterKit& starter;
    const rapidjson::Value& request; // always an object holding a string "mode"
    Account account;                 // filled before the handler runs when the command needs one
    rapidjson::Document& reply;      // an object; "success" is added by the dispatcher
    const GameContent& content;      // battles and other content the commands read

    rapidjson::Document::AllocatorType& allocator() { return reply.GetAllocator(); }
};

using CommandHandler = std::function<void(CommandContext&)>;

struct CommandSpec {
    // Most commands act for an existing account; a few (the first login, the take-over from a
    // fresh device) authenticate differently and check the request themselves.
    bool needsAccount = true;
    CommandHandler handler;
    // Read: the command starts on a read transaction and calls ctx.db.needWrite() before it
    // changes anything; Write: it starts holding the write lock.
    Access access = Access::Write;
};

// "mode" → handler. Each command group registers its commands in one function.
class CommandTable {
public:
    void add(std::string mode, CommandSpec spec);
    const CommandSpec* find(std::string_view mode) const;

private:
    std::map<std::string, CommandSpec, std::less<>> commands_;
};

void registerAccountCommands(CommandTable& table);
void registerLotteryCommands(CommandTable& table);
void registerPartyCommands(CommandTable& table);
void registerEquipCommands(CommandTable& table);
void registerBattleCommands(CommandTable& table);
void registerStoryCommands(CommandTable& table);
void registerSocialCommands(CommandTable& table);
void registerEventCommands(CommandTable& table);
void registerBossCommands(CommandTable& table);

// Every command this server knows.
CommandTable makeCommandTable();

} // namespace server
