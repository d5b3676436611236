// Master records are keyed by number; a reader keeps one record per key.
#include "content/core/ContentError.h"
#include "content/core/MasterData.h"

#include <gtest/gtest.h>

using namespace content;

// Two weapons under one key: the client's and server's readers would each keep one of them and
// the other vanish without a word, so the generator refuses the source.
TEST(MasterData, AWeaponKeyUsedTwiceIsRefused)
{
    const std::string weapon = R"([101, 101, 0, 1, 30, 20, 0, 1, "wp_sword_001", "n", 10, 15, "attack_slash_01", "move", 0, 0, 40, 0, 2, [], [], "", 0])";
    const std::string other = R"([102, 102, 0, 1, 30, 20, 0, 1, "wp_bow_001", "m", 10, 15, "attack_shot_01", "throw", 0, 0, 40, 0, 2, [], [], "", 0])";
    EXPECT_NO_THROW(loadMasterData("{}", "{\"101\": " + weapon + ", \"102\": " + other + "}", "[]", "{}"));
    EXPECT_THROW(loadMasterData("{}", "{\"101\": " + weapon + ", \"101\": " + weapon + "}", "[]", "{}"), ContentError);
}
