// Command dispatch of the game API on a temporary database: the input as a form body and as
// decoded request JSON. Every answer must be a well-formed reply.
#include "net/envelope/Envelope.h"
#include "server/core/GameApi.h"
#include "server/core/GameContent.h"
#include "server/core/ServerSecret.h"
#include "server/core/StarterKit.h"
#include "server/core/Store.h"
#include "tests/fuzz/support/FuzzSupport.h"

#include <cstdlib>
#include <memory>

namespace {

struct Server {
    std::unique_ptr<server::Store> store = server::openStore("", fuzz::scratchDir());
    server::ServerSecret secret = server::ServerSecret::loadOrCreate(fuzz::scratchDir() + "secret.key");
    server::StarterKit starter;
    server::GameContent content; // no battles: battle commands are refused
    std::unique_ptr<server::GameApi> api;
    Server()
    {
        store->migrate();
        api = std::make_unique<server::GameApi>(*store, secret, starter, content);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Server server;
    const std::string_view input = fuzz::text(data, size);
    if (!envelope::decodeReply(server.api->handle(input))) std::abort();
    server.api->handleJson(input);
    return 0;
}
