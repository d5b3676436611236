/*
 * Starts the game server, reports its state on standard output and runs it until SIGINT or
 * SIGTERM. Options are parsed first, then the server is built and bound, the start-up lines are
 * printed, and run holds the main thread until the server stops. A ServerError ends the process
 * with code 2, another standard exception with code 1.
 */
#include <pthread.h>
#include <signal.h>

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "server/core/GameServer.h"
#include "server/core/LotteryCatalog.h"
#include "server/core/RandomService.h"
#include "server/core/OpenFileLimit.h"
#include "server/core/ServerError.h"

int main(int argc, char** argv) {
    // Signals are taken by one thread with sigwait, so the stop happens outside a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A new thread inherits the signal mask, so this must come before the first thread starts.
    // Otherwise a signal could reach a thread that has not blocked it and kill the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        const server::ServerOptions options = server::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
        server::GameServer game(options);
        const int port = game.bind();
        const long long openFiles = server::raiseOpenFileLimit();
        // The port line comes first: scripts and tests read it as the sign that the server is up.
        std::cout << "listening " << options.host << ":" << port << (game.https() ? " https" : "") << std::endl;
        std::cout << server::random().describe() << std::endl;
        const auto& lotteries = server::lotteryCatalog();
        std::cout << "lotteries: " << lotteries.lotteries.size() << " on offer, draws logged in draw_log";
        for (const auto& name : lotteries.leftOut) std::cout << "; left out " << name << " (the content lacks its records)";
        std::cout << std::endl;
        std::cout << "open files: up to " << openFiles << " (about that many connections)" << std::endl;
        // Waits for one stop signal and then calls stop, which lets run return on the main thread.
        std::thread([&game, stopSignals] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            game.stop();
        }).detach();
        game.run();
        std::cout << "stopped" << std::endl;
        return 0;
    } catch (const server::ServerError& error) {
        std::cerr << "gdt-server: " << error.what() << std::endl;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "gdt-server: " << error.what() << std::endl;
        return 1;
    }
}
