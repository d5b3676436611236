#pragma once

#include <cstdint>

class Majority;

// The arithmetic of the bout, apart from its window: the tally after the player's guess and
// the reward a right guess wins.
namespace bout {

enum RewardKind { kNoReward = 0, kPower = 1, kHeal = 2, kSkill = 3 };

struct Reward {
    int kind = kNoReward;
    int amount = 0;
};

// Counts the guess (side 0 left, 1 right) into the tally, sets both percentages and tells
// whether the guess is right: the chosen side holds at least half. A total the server gave as
// zero or less counts the two sides instead; percentages stay within 0..100.
bool countGuess(Majority& question, int side);

// The reward of a right guess from two random values: the kind, then the amount's draw.
Reward drawReward(uint32_t kindDraw, uint32_t amountDraw);

// A power reward's attack bonus in percent: 100, 200, 300 for amounts 2, 3, 4; else 0.
int attackBonus(int amount);

} // namespace bout
