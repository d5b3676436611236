#pragma once

#include "engine/Ref.h"

#include <string>
#include <vector>

namespace engine {
class Array;
class Dictionary;
}

// One question of the bout: which of two answers most players chose.
class Majority : public engine::Ref {
public:
    // Missing or mistyped keys read as 0 or "".
    static Majority* load(const engine::Dictionary* data);
    // One per object, in order.
    static std::vector<engine::RefPtr<Majority>> loadArray(const engine::Array* data);

    int quizId = 0;
    int leftCount = 0;
    int rightCount = 0;
    int totalCount = 0;
    std::string question;
    std::string leftAnswer;
    std::string rightAnswer;
    // Set by the bout when the player answers.
    int leftPercent = 0;
    int rightPercent = 0;
};
