/*
 * Computes the tally after a guess, the drawn reward and its attack bonus, without touching any
 * window.
 */
#include "battle/BoutRules.h"

#include "records/Majority.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bout {

namespace {

int plusOne(int value)
{
    // Stays at the largest int, since signed overflow is undefined.
    return value == std::numeric_limits<int>::max() ? value : value + 1;
}

} // namespace

bool countGuess(Majority& q, int side)
{
    if (side == 0)
        q.leftCount = plusOne(q.leftCount);
    else
        q.rightCount = plusOne(q.rightCount);
    q.totalCount = plusOne(q.totalCount);
    long long total = q.totalCount;
    if (total <= 0) total = static_cast<long long>(q.leftCount) + q.rightCount;
    float left = total > 0 ? std::floor(static_cast<float>(q.leftCount) / static_cast<float>(total) * 100.0f) : 0.0f;
    // NaN and counts beyond the total both end inside 0..100.
    if (!(left >= 0)) left = 0;
    q.leftPercent = static_cast<int>(std::min(left, 100.0f));
    // The right side takes the remainder, so both add up to 100: 2 of 3 on the left gives 66 and
    // 34. An even split makes either guess right.
    q.rightPercent = 100 - q.leftPercent;
    return (side == 0 ? q.leftPercent : q.rightPercent) >= 50;
}

Reward drawReward(uint32_t kindDraw, uint32_t amountDraw)
{
    static constexpr int amounts[3][3] = {{2, 3, 4}, {10, 20, 30}, {1, 2, 3}};
    Reward reward;
    reward.kind = 1 + static_cast<int>(kindDraw % 3);
    const uint32_t r = amountDraw % 100;
    // Remainders 0 to 69, 70 to 89 and 90 to 99 pick the three columns. Draws 4 and 175 give kind
    // 2 and remainder 75, so the amount is 20.
    const int band = r <= 69 ? 0 : r <= 89 ? 1 : 2;
    reward.amount = amounts[reward.kind - 1][band];
    return reward;
}

int attackBonus(int amount)
{
    switch (amount) {
    case 2: return 100;
    case 3: return 200;
    case 4: return 300;
    default: return 0;
    }
}

} // namespace bout
