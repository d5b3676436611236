/*
 * Reads one reward from an array by position: elements 0 to 4 fill the five fields in the order of
 * declaration.
 */
#include "records/RewardDat.h"

#include "records/ArrayRead.h"

RewardDat* RewardDat::create(const engine::Array* entry)
{
    auto* reward = engine::makeAutoreleased<RewardDat>();
    reward->threshold = records::intAt(entry, 0);
    reward->description = records::textAt(entry, 1);
    reward->secondText = records::textAt(entry, 2);
    reward->number = records::intAt(entry, 3);
    reward->extraNumber = records::intAt(entry, 4);
    return reward;
}
