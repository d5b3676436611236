// Usage: gdt_config_saver DIR USERID
// Loads DIR/config.dat, takes USERID as the account and saves again and again, writing one
// byte to stdout after each save, until it is killed. Exit 3: the file held another account;
// exit 4: the file did not parse.
#include "state/GlobalConfig.h"

#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    GlobalConfig config(argv[1]);
    if (config.configLoad() == GlobalConfig::ConfigLoad::SetAside) return 4;
    if (config.configLoad() == GlobalConfig::ConfigLoad::Loaded && config.userId != argv[2]) return 3;
    config.userId = argv[2];
    // A file of some size, so that a kill can land in the middle of writing it.
    for (int i = 0; i < 400; ++i) config.lastAreaId->setString("map" + std::to_string(i), "area" + std::to_string(i));
    for (uint32_t round = 1;; ++round) {
        config.lastUpdate = round;
        config.tutorialFlg->setBool("step" + std::to_string(round % 50), (round & 1) != 0);
        if (!config.saveObject()) return 5;
        if (::write(1, "s", 1) != 1) return 6;
    }
}
