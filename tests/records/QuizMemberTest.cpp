/*
 * Covers the records that carry quiz questions, majority questions and other players' members.
 * Questions are read by key from JSON objects, whereas members are read by position from arrays
 * with a lent character nested inside. The tests feed in complete, partial and mistyped data and
 * check that defaults fill the gaps. The last part follows reference counts to show that a member
 * owns its character.
 */
#include "tests/records/RecordsFixture.h"

#include "records/Majority.h"
#include "records/Member.h"
#include "records/QuizData.h"

using QuizMemberTest = RecordFixture;

TEST_F(QuizMemberTest, QuestionByKey)
{
    QuizData* q = QuizData::load(parseObject(R"({"quizId": 12, "difficult": 3, "correctPer": 64.9, "genre": "理系",
        "type": "multi", "question": "Q?", "attribute": 9, "answer": ["a", "b"], "hazure": ["c", null, "d"]})"));
    EXPECT_EQ(q->quizId, 12);
    EXPECT_EQ(q->difficulty, 3);
    EXPECT_EQ(q->correctPer, 64);
    EXPECT_EQ(q->genre, "理系");
    EXPECT_EQ(q->type, "multi");
    EXPECT_EQ(q->question, "Q?");
    EXPECT_EQ(q->attribute, 9);
    EXPECT_EQ(q->answers, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(q->wrongAnswers, (std::vector<std::string>{"c", "d"})); // the null is left out

    // No "hazure", mistyped members and numeric answers.
    QuizData* bare = QuizData::load(parseObject(R"({"quizId": "12", "type": 5, "answer": [1945, "x", true, 2.5]})"));
    // A quoted "12" is text, not a number, so the id falls back to 0 instead of being converted.
    EXPECT_EQ(bare->quizId, 0);
    EXPECT_EQ(bare->type, "");
    EXPECT_TRUE(bare->wrongAnswers.empty());
    // Numeric answers such as a year turn into text. The boolean becomes an empty string and keeps
    // its place, so the later answers do not shift.
    EXPECT_EQ(bare->answers, (std::vector<std::string>{"1945", "x", "", "2.5"}));
    EXPECT_TRUE(QuizData::load(nullptr)->answers.empty());
}

// Nulls are left out of the lists; elements that are not objects are passed over.
TEST_F(QuizMemberTest, QuestionLists)
{
    auto quizzes = QuizData::loadArray(parseArray(R"([{"quizId": 1}, null, {"quizId": 3}])"));
    ASSERT_EQ(quizzes.size(), 2u);
    EXPECT_EQ(quizzes[0]->quizId, 1);
    EXPECT_EQ(quizzes[1]->quizId, 3);
    // The two skips happen at different stages: the null above is gone once the JSON is converted,
    // while the 7 reaches loadArray and is passed over there.
    EXPECT_EQ(QuizData::loadArray(parseArray(R"([{"quizId": 1}, 7, {"quizId": 3}])")).size(), 2u);
    EXPECT_TRUE(QuizData::loadArray(nullptr).empty());

    auto majority = Majority::loadArray(parseArray(R"([{"quizId": 4, "leftCount": 10, "rightCount": 30, "totalCount": 40,
        "question": "q", "leftAnswer": "l", "rightAnswer": "r"}, null, {}])"));
    ASSERT_EQ(majority.size(), 2u);
    // An empty object still counts as a record, with its numbers at 0.
    EXPECT_EQ(majority[1]->quizId, 0);
    EXPECT_EQ(majority[0]->quizId, 4);
    EXPECT_EQ(majority[0]->leftCount, 10);
    EXPECT_EQ(majority[0]->rightCount, 30);
    EXPECT_EQ(majority[0]->totalCount, 40);
    EXPECT_EQ(majority[0]->question, "q");
    EXPECT_EQ(majority[0]->leftAnswer, "l");
    EXPECT_EQ(majority[0]->rightAnswer, "r");
    // Loading does not work out the share: 10 of 40 would be 25 percent, but the field stays 0.
    EXPECT_EQ(majority[0]->leftPercent, 0);
}

TEST_F(QuizMemberTest, Members)
{
    // The lent character goes in as element 4 of the member's array.
    const std::string lent = R"([5, 2, 0, 10, 0, 0, 0, 3, "sd", "n", "", 1, 1, 1, "", 40, "", 0, 0, 0, 0, [], [], "normal", "", [], 0])";
    // Held in a RefPtr because the pool is drained further down, which would otherwise free the
    // member while it is still in use.
    engine::RefPtr<Member> m = Member::load(parseArray(R"([123456, "friend", 1, 3600, )" + lent + R"(, 2500, 77])"));
    EXPECT_EQ(m->friendId, 123456);
    EXPECT_EQ(m->name, "friend");
    EXPECT_EQ(m->isFriend, 1);
    EXPECT_EQ(m->lastLogin, 3600);
    ASSERT_TRUE(m->getAvator());
    EXPECT_EQ(m->getAvator()->id, 5);
    EXPECT_EQ(m->getAvator()->side, Avator::kPlayerSide);
    EXPECT_EQ(m->organization, 2500);
    EXPECT_EQ(m->memberId, 77);

    // An empty character array means that nobody is lent, so the pointer is null rather than a
    // blank character.
    EXPECT_EQ(Member::load(parseArray(R"([1, "x", 0, 0, [], 0, 2])"))->getAvator(), nullptr);
    Member* shortMember = Member::load(parseArray(R"([1, "x"])"));
    EXPECT_EQ(shortMember->getAvator(), nullptr);
    EXPECT_EQ(shortMember->memberId, 0);

    // A cut-short character is still read as a character, never as an enemy with a script.
    Member* cut = Member::load(parseArray(R"j([1, "x", 0, 0, [9, 9, 0, 1, 0, 0, 0, 1, "os.exit()"], 0, 2])j"));
    ASSERT_TRUE(cut->getAvator());
    EXPECT_EQ(cut->getAvator()->side, Avator::kPlayerSide);
    EXPECT_EQ(cut->getAvator()->scripted, nullptr);

    // The member holds its character: setting the same one again changes nothing.
    engine::RefPtr<Avator> avator = Avator::create();
    // Drops the pool's own reference, so the counts below show the local RefPtr and the member
    // alone. It also ends the life of shortMember and cut, which must not be touched after this.
    engine::AutoreleasePool::drain();
    m->setAvator(avator.get());
    m->setAvator(avator.get());
    // One reference is the local one and one the member's; setting the same character twice must
    // not add a third.
    EXPECT_EQ(avator->refCount(), 2u);
    m->setAvator(nullptr);
    EXPECT_EQ(avator->refCount(), 1u);
}
