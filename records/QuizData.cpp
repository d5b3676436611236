/*
 * Fills autoreleased quiz records from dictionaries, one key per field, and leaves the walk over a
 * whole list to the shared records helper.
 */
#include "records/QuizData.h"

#include "engine/Dictionary.h"
#include "records/ListRead.h"

QuizData* QuizData::load(const engine::Dictionary* data)
{
    auto* quiz = engine::makeAutoreleased<QuizData>();
    // The record is made before this test, so a null dictionary gives a question with default
    // fields, not null.
    if (!data) return quiz;
    quiz->quizId = data->getInt("quizId");
    quiz->difficulty = data->getInt("difficult");
    quiz->correctPer = data->getInt("correctPer");
    quiz->genre = data->getString("genre");
    quiz->type = data->getString("type");
    quiz->question = data->getString("question");
    quiz->attribute = data->getInt("attribute");
    quiz->answers = records::textsOf(data->getArray("answer"));
    quiz->wrongAnswers = records::textsOf(data->getArray("hazure"));
    return quiz;
}

std::vector<engine::RefPtr<QuizData>> QuizData::loadArray(const engine::Array* data)
{
    return records::recordsOf<QuizData>(data);
}
