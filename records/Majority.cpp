/*
 * Reads quiz questions with their vote counts from server objects, one at a time or as a list
 * through recordsOf, which calls load for each object.
 */
#include "records/Majority.h"

#include "engine/Dictionary.h"
#include "records/ListRead.h"

Majority* Majority::load(const engine::Dictionary* data)
{
    auto* majority = engine::makeAutoreleased<Majority>();
    // A null object gives a record with its defaults, not null.
    if (!data) return majority;
    majority->quizId = data->getInt("quizId");
    majority->leftCount = data->getInt("leftCount");
    majority->rightCount = data->getInt("rightCount");
    majority->totalCount = data->getInt("totalCount");
    majority->question = data->getString("question");
    majority->leftAnswer = data->getString("leftAnswer");
    majority->rightAnswer = data->getString("rightAnswer");
    return majority;
}

std::vector<engine::RefPtr<Majority>> Majority::loadArray(const engine::Array* data)
{
    return records::recordsOf<Majority>(data);
}
