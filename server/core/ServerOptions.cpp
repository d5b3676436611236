/*
 * Turns the command-line arguments into a ServerOptions, starting from the defaults of that
 * struct. One pass over the arguments checks numbers, the listen address and the database URL as
 * they are met, while rules that involve several options wait until the pass is over, so the order
 * of options does not matter. Paths are only stored here, not opened. Every rejection is a
 * ServerError that carries the usage text, and an option given twice keeps its last value.
 */
#include "server/core/ServerOptions.h"

#include <charconv>

#include "server/core/ServerError.h"

namespace server {

// Declared extern in the header, which gives this const external linkage, so it must stay outside
// the unnamed namespace. The defaults quoted here are plain text and have to be kept in step with
// ServerOptions.
const char* const kUsage =
    "usage: gdt-server (--data DIR | --db URL --secret FILE) --content DIR [--listen HOST:PORT]\n"
    "                  [--secret FILE] [--starter FILE] [--info FILE] [--battles FILE] [--cert FILE --key FILE]\n"
    "                  [--threads N] [--loops N] [--idle-timeout MS] [--request-timeout MS]\n"
    "                  [--max-per-address N] [--test-control] [--lottery FILE] [--seed N]\n"
    "  --listen HOST:PORT  address to serve on (default 127.0.0.1:0; port 0 picks a free one)\n"
    "  --data DIR          accounts database and server key (created if missing)\n"
    "  --db URL            keep accounts in PostgreSQL (postgresql://...) instead of DIR\n"
    "  --secret FILE       the server key take-over passwords come from (made if missing);\n"
    "                      every server on one database needs the same file (default DIR/server.key)\n"
    "  --content DIR       files served under /content/ (info.dat, the sets, GDTNews/)\n"
    "  --starter FILE      what a new account receives (default: the server's data/starter.json)\n"
    "  --info FILE         served as /content/info.dat instead of the content directory's file\n"
    "  --battles FILE      the battle catalog (default: server/battles.json beside the content folder)\n"
    "  --cert/--key FILE   serve HTTPS with this PEM certificate chain and private key\n"
    "  --threads N         threads for API commands (default 16)\n"
    "  --loops N           event-loop threads for connections (default: one per core, at most 8)\n"
    "  --idle-timeout MS   close a kept-alive connection idle this long (default 30000)\n"
    "  --request-timeout MS  drop a client that has not sent a whole request in this time (default 10000)\n"
    "  --max-per-address N open connections allowed from one address, 0 for no cap (default 256)\n"
    "  --test-control      enable the test controls /_fault, /_info and /_canned, from 127.0.0.1 only,\n"
    "                      and the test battles and lotteries\n"
    "  --lottery FILE      lotteries, shop offers and items (default: the server's data/lottery.json)\n"
    "  --seed N            draw from a deterministic generator seeded with N instead of the system\n"
    "                      CSPRNG, so tests see the same draws (never for real players)\n";

namespace {

// Being noreturn, it lets callers go on after a failed check without a return of their own, as the
// `value` lambda below does.
[[noreturn]] void usageError(const std::string& message) {
    throw ServerError(message + "\n" + kUsage);
}

int parsePort(std::string_view text) {
    int port = -1;
    // from_chars stops at the first character it cannot use, so "80x" parses as 80 with `end`
    // short of the text. Comparing `end` with the end of the text refuses that, and empty text
    // gives an error code.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
        usageError("bad port: " + std::string(text));
    }
    return port;
}

// Both bounds are inclusive. A number too large for int sets the error code, so it is refused
// rather than wrapped. `option` is used only for the message.
int parseCount(const std::string& option, const std::string& text, int low, int high) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number < low || number > high) {
        usageError("bad " + option + ": " + text);
    }
    return number;
}

} // namespace

ServerOptions parseOptions(const std::vector<std::string>& args) {
    ServerOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the argument after the current option and moves `i` onto it, so the loop does not
        // read it as an option. It must be called once per option; a second call would swallow the
        // next argument. `arg` still refers to the option's name afterwards.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) usageError(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--listen") {
            const std::string& listen = value();
            // The last colon splits host from port, because an IPv6 host has colons of its own.
            const auto colon = listen.rfind(':');
            if (colon == std::string::npos || colon == 0) usageError("--listen wants HOST:PORT");
            options.host = listen.substr(0, colon);
            // "[::1]:8080" is split into "[::1]" and "8080", and the brackets, which belong to the
            // notation and not to the address, are dropped to leave "::1". The size test leaves
            // "[]" as it is.
            if (options.host.size() > 2 && options.host.front() == '[' && options.host.back() == ']') {
                options.host = options.host.substr(1, options.host.size() - 2);
            }
            options.port = parsePort(std::string_view(listen).substr(colon + 1));
        } else if (arg == "--data") {
            options.dataDir = value();
        } else if (arg == "--db") {
            options.databaseUrl = value();
            // rfind with position 0 can match only at the very start, which makes it a prefix
            // test.
            if (options.databaseUrl.rfind("postgresql://", 0) != 0 && options.databaseUrl.rfind("postgres://", 0) != 0) {
                usageError("--db wants a postgresql:// address");
            }
        } else if (arg == "--secret") {
            options.secretFile = value();
        } else if (arg == "--content") {
            options.contentDir = value();
        } else if (arg == "--lottery") {
            options.lotteryFile = value();
        } else if (arg == "--seed") {
            const std::string text = value();
            // Nineteen digits give at most 9999999999999999999, below the 64-bit limit of
            // 18446744073709551615, so stoull cannot overflow. Testing for digits first also keeps
            // out signs and spaces, which stoull would accept.
            if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19) {
                usageError("--seed wants a whole number");
            }
            options.seed = std::stoull(text);
        } else if (arg == "--starter") {
            options.starterFile = value();
        } else if (arg == "--info") {
            options.infoFile = value();
        } else if (arg == "--battles") {
            options.battlesFile = value();
        } else if (arg == "--cert") {
            options.certFile = value();
        } else if (arg == "--key") {
            options.keyFile = value();
        } else if (arg == "--threads") {
            options.threads = parseCount(arg, value(), 1, 1024);
        } else if (arg == "--loops") {
            options.loops = parseCount(arg, value(), 1, 256);
        } else if (arg == "--idle-timeout") {
            // Capped at 3600000 ms, one hour; 0 is refused, so this cannot be used to switch the
            // timeout off.
            options.idleTimeout = std::chrono::milliseconds(parseCount(arg, value(), 1, 3600000));
        } else if (arg == "--request-timeout") {
            options.requestDeadline = std::chrono::milliseconds(parseCount(arg, value(), 1, 3600000));
        } else if (arg == "--max-per-address") {
            // The one count whose lower bound is 0, since 0 means no cap.
            options.maxPerAddress = parseCount(arg, value(), 0, 1000000);
        } else if (arg == "--test-control") {
            options.testControl = true;
        } else if (arg == "--help" || arg == "-h") {
            // Help leaves the same way as an error, but with the usage text alone and no message
            // before it.
            throw ServerError(kUsage);
        } else {
            usageError("unknown option: " + arg);
        }
    }
    if (options.dataDir.empty() && options.databaseUrl.empty()) usageError("--data or --db is required");
    // The key file's default place is inside the data directory, so without that directory its
    // path has to be given.
    if (options.dataDir.empty() && options.secretFile.empty()) usageError("--db without --data needs --secret");
    if (options.contentDir.empty()) usageError("--content is required");
    // True when exactly one of the two is set; both or neither is accepted.
    if (options.certFile.empty() != options.keyFile.empty()) usageError("--cert and --key go together");
    return options;
}

} // namespace server
