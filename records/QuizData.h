#pragma once

#include "engine/Ref.h"

#include <string>
#include <vector>

namespace engine {
class Array;
class Dictionary;
}

// One quiz question of a battle.
class QuizData : public engine::Ref {
public:
    // Missing or mistyped keys read as 0, "" or empty lists.
    static QuizData* load(const engine::Dictionary* data);
    // One question per object, in order; elements that are
    // not objects are skipped.
    static std::vector<engine::RefPtr<QuizData>> loadArray(const engine::Array* data);

    int quizId = 0;
    int difficulty = 0;
    int correctPer = 0;
    std::string genre;
    std::string type; // "normal", "sort" or "multi"
    std::string question;
    int attribute = 0;
    // "normal": every choice, the correct one first; "multi": the correct choices;
    // "sort": the items in their correct order.
    std::vector<std::string> answers;
    std::vector<std::string> wrongAnswers; // "multi" only
};
