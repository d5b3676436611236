// The battle commands against the sample content's battles, on both stores.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "ServerFixture.h"
#include "net/envelope/Envelope.h"

namespace servertest {
namespace {

// Works on any of the question lists (quizData, hardQuiz, majority). The set drops order and
// duplicates, so comparing two results says which questions are present, not how they were
// arranged. Every entry must have a whole quizId.
std::set<int> quizIds(const rapidjson::Value& list) {
    std::set<int> ids;
    for (const auto& q : list.GetArray()) ids.insert(q["quizId"].GetInt());
    return ids;
}

// Runs each test against a live server and on each store. The usual path is start(), which opens a
// battle and returns the player state with it, and then report(), which ends that battle by its
// number. The helpers return the raw reply without checking it, so that refusals can be tested
// with them as well.
class BattleCommands : public CommandTest {
protected:
    // The true turns on the test switch, without which the areas whose names begin with Test_
    // cannot be started.
    void SetUp() override { server = std::make_unique<RunningServer>(sampleOptions(env, true)); }

    // The kit's parties 1 and 2 are full; a test that needs an empty one clears it.
    void emptyParty(const std::string& userId, int emptied) {
        auto home = command("home", userId);
        std::string ids;
        // partyChange takes all three parties as one flat list of twelve ids, so the parties to be
        // kept are read from the home reply and sent back unchanged. With emptied = 1 the fifth to
        // eighth ids become 0.
        for (int p = 0; p < 3; ++p) {
            for (int slot = 0; slot < 4; ++slot) {
                const int id = p == emptied ? 0 : home["party"][p][slot].GetInt();
                ids += (ids.empty() ? "" : ", ") + std::to_string(id);
            }
        }
        // A failed ASSERT leaves only this helper; the calling test goes on with the party still
        // full.
        ASSERT_TRUE(command("partyChange", userId, {{"memberIds", "[" + ids + "]"}, {"mainParty", "0"}})["success"].IsTrue());
    }
    // The default of 0 for extra means fighting without a support member; any other number has to
    // be one that was offered to this player.
    rapidjson::Document start(const std::string& userId, const std::string& areaId, int partyIdx = 0, int extra = 0) {
        return command("battleStart", userId,
                       {{"areaId", quoted(areaId)}, {"partyIdx", std::to_string(partyIdx)},
                        {"extraMember", std::to_string(extra)}});
    }
    // A report as the client builds it: every handed-out question answered right.
    static std::string results(const rapidjson::Document& battle) {
        // Questions 1001 and 1101 give {"1001": true, "1101": true}. A length above 1 shows that
        // an entry already follows the brace, so a comma is due. The majority list is left out
        // because its entries are sides, 0 or 1, and a true there would have the whole report
        // refused.
        std::string json = "{";
        for (const char* list : {"quizData", "hardQuiz"}) {
            for (int id : quizIds(battle[list])) json += (json.size() > 1 ? ", \"" : "\"") + std::to_string(id) + "\": true";
        }
        return json + "}";
    }
    rapidjson::Document report(const std::string& userId, int battleId, int status, const std::string& clearData,
                               const std::string& analysis = R"({"answerTimes": [3.5, 2.0], "attackDameges": [40, 12],
                               "receiveDameges": [5], "nodead_clear": true, "combo": 2})",
                               const std::string& missions = "") {
        // The field values are pasted in as raw JSON. clearData and analysisData travel as strings
        // that contain JSON, hence quoted(), which also lets a test send broken JSON inside a
        // well-formed request. missionFlg goes as a plain object. Status 9 reports a cleared stage
        // and 1 a lost one.
        Fields fields = {{"battleId", std::to_string(battleId)}, {"status", std::to_string(status)},
                         {"use_sp_skill", "0"}, {"use_weapon_skill", "1"},
                         {"clearData", quoted(clearData)}, {"analysisData", quoted(analysis)}};
        // With no missions given the member is left out of the request altogether, not sent empty.
        if (!missions.empty()) fields.push_back({"missionFlg", missions});
        return command("stageEnd", userId, fields);
    }
};

TEST_P(BattleCommands, BattleStartOpensABattleOfTheSampleContent) {
    const std::string userId = newAccount();
    auto battle = start(userId, "Bras_0001");
    ASSERT_TRUE(battle["success"].IsTrue()) << envelope::writeCompactJson(battle);
    EXPECT_FALSE(battle.HasMember("catalogVersion"));
    // dat refers into battle's own document, so battle must stay alive and unchanged while dat is
    // used.
    const auto& dat = battle["battleDat"];
    EXPECT_STREQ(dat["bgImage"].GetString(), "bg_battle_001.jpg");
    EXPECT_STREQ(dat["bgmFile"].GetString(), "");
    ASSERT_EQ(dat["enemies"].Size(), 3u);
    for (const auto& wave : dat["enemies"].GetArray()) {
        EXPECT_GE(wave.Size(), 1u);
        EXPECT_LE(wave.Size(), 5u);
        for (const auto& enemy : wave.GetArray()) EXPECT_EQ(enemy.Size(), 14u);
    }
    EXPECT_EQ(dat["itemColor"].Size(), 3u);
    ASSERT_GE(battle["quizData"].Size(), 5u);
    // quizData holds normal questions only; the sort and multi kinds belong to hardQuiz. The two
    // lists are checked apart so that a mix-up shows in either direction.
    for (const auto& q : battle["quizData"].GetArray()) EXPECT_STREQ(q["type"].GetString(), "normal");
    ASSERT_GE(battle["hardQuiz"].Size(), 5u);
    for (const auto& q : battle["hardQuiz"].GetArray()) {
        const std::string type = q["type"].GetString();
        EXPECT_TRUE(type == "sort" || type == "multi") << type;
    }
    EXPECT_GE(battle["majority"].Size(), 1u);
    EXPECT_EQ(battle["avators"].Size(), command("home", userId)["avators"].Size()); // the player state comes along

    // Starting again while the first battle is still open is allowed, even for the same area, and
    // the new battle gets a number of its own.
    auto second = start(userId, "Bras_0001");
    ASSERT_TRUE(second["success"].IsTrue());
    EXPECT_NE(second["battleId"].GetInt(), battle["battleId"].GetInt());
}

TEST_P(BattleCommands, BattleStartRefusesWhatThePlayerCannotFight) {
    const std::string userId = newAccount();
    // Prepares the case of a party without a leader. Party 0 keeps its members, so the other cases
    // cannot be refused for that reason.
    emptyParty(userId, 1);
    const std::string other = newAccount();
    // Offers are made to another account, while userId never asks for any in this test, so no
    // offer to this player can let the support member in.
    ASSERT_TRUE(command("extraMember", other)["success"].IsTrue());
    // Each row breaks one thing in a request that would otherwise start a battle. Party 3 is the
    // first number past the valid 0 to 2, and 0.5 would pass as party 0 if it were cut down to a
    // whole number.
    const struct {
        const char* why;
        Fields fields;
    } cases[] = {
        {"an area no content has", {{"areaId", "\"Nowhere_0001\""}, {"partyIdx", "0"}, {"extraMember", "0"}}},
        {"an area behind one not cleared", {{"areaId", "\"Bras_0002\""}, {"partyIdx", "0"}, {"extraMember", "0"}}},
        {"a story-only area", {{"areaId", "\"Bras_0003\""}, {"partyIdx", "0"}, {"extraMember", "0"}}},
        {"a party without a leader", {{"areaId", "\"Bras_0001\""}, {"partyIdx", "1"}, {"extraMember", "0"}}},
        {"a party number out of range", {{"areaId", "\"Bras_0001\""}, {"partyIdx", "3"}, {"extraMember", "0"}}},
        {"a party number that is not whole", {{"areaId", "\"Bras_0001\""}, {"partyIdx", "0.5"}, {"extraMember", "0"}}},
        {"a support member never offered", {{"areaId", "\"Bras_0001\""}, {"partyIdx", "0"}, {"extraMember", "800001"}}},
        {"no area", {{"partyIdx", "0"}, {"extraMember", "0"}}},
        {"an area as a number", {{"areaId", "1"}, {"partyIdx", "0"}, {"extraMember", "0"}}},
    };
    for (const auto& c : cases) {
        auto reply = command("battleStart", userId, c.fields);
        EXPECT_FALSE(reply["success"].IsTrue()) << c.why;
        EXPECT_TRUE(reply["error"].IsString()) << c.why;
        // A refusal must not hand out a battle number, or a client could go on to report a battle
        // that never opened.
        EXPECT_FALSE(reply.HasMember("battleId")) << c.why;
    }
}

TEST_P(BattleCommands, TestBattlesOpenOnlyUnderTheTestSwitch) {
    // A second server built from the same env with the test switch off. The request goes to it
    // through call(), because start() talks to the fixture's own server, where the switch is on.
    auto plain = std::make_unique<RunningServer>(sampleOptions(env, false));
    const std::string userId = newAccount();
    auto refused = call(*plain, request("battleStart", userId,
                                        {{"areaId", "\"Test_zero_waves\""}, {"partyIdx", "0"}, {"extraMember", "0"}}));
    EXPECT_FALSE(refused["success"].IsTrue());

    auto zero = start(userId, "Test_zero_waves");
    ASSERT_TRUE(zero["success"].IsTrue());
    EXPECT_EQ(zero["battleDat"]["enemies"].Size(), 0u);
    // Broken questions go out as written: the client must survive them.
    auto broken = start(userId, "Test_quiz_missing_keys");
    ASSERT_TRUE(broken["success"].IsTrue());
    EXPECT_FALSE(broken["quizData"][0].HasMember("answer"));
    auto six = start(userId, "Test_six_enemies");
    ASSERT_TRUE(six["success"].IsTrue());
    // One more than the five enemies that the waves of Bras_0001 stay within, so the server passes
    // on an oversized wave without trimming it.
    EXPECT_EQ(six["battleDat"]["enemies"][0].Size(), 6u);
}

TEST_P(BattleCommands, AClearedStageGrantsOnceAndARepeatGetsTheFirstReply) {
    const std::string userId = newAccount();
    auto battle = start(userId, "Bras_0001");
    ASSERT_TRUE(battle["success"].IsTrue());
    const int battleId = battle["battleId"].GetInt();
    // The start reply carries the player state, so the amounts before the reward can be read here
    // without another command. The later checks are relative to them and do not depend on what a
    // new account owns.
    const int ring = battle["ring"].GetInt(), key = battle["key"].GetInt();
    const size_t presents = battle["presents"].Size();

    // Of the five flags sent, two may be stored: those sent as true for a mission that Bras_0001
    // really has. The other three each fail for a different reason, named in the checks below.
    const std::string missions = R"({"Bras_0001_allcorrect_mission": true, "Bras_0001_nodead_mission": true,
        "Bras_0002_combo_mission": true, "Bras_0001_useskill_mission": true, "Bras_0001_turnlimit_mission": false})";
    auto cleared = report(userId, battleId, 9, R"({"clearData": )" + results(battle) + R"(, "missionFlg": {}})",
                          R"({"answerTimes": [1.5], "attackDameges": [], "receiveDameges": [], "nodead_clear": true, "combo": 1})",
                          missions);
    ASSERT_TRUE(cleared["success"].IsTrue()) << envelope::writeCompactJson(cleared);
    ASSERT_TRUE(cleared["questComplete"].IsArray());
    // 150 for the area, 10 and 40 from the ring drops; one key; two items as presents.
    EXPECT_EQ(cleared["resultRing"].GetInt(), 200);
    EXPECT_EQ(cleared["ring"].GetInt(), ring + 200);
    EXPECT_EQ(cleared["key"].GetInt(), key + 1);
    EXPECT_EQ(cleared["presents"].Size(), presents + 2);
    ASSERT_TRUE(cleared["message"].IsArray());
    EXPECT_GE(cleared["message"].Size(), 1u);
    const auto& flags = cleared["clearFlg"];
    EXPECT_TRUE(flags.HasMember("Bras_Bras_0001_clear"));
    EXPECT_TRUE(flags.HasMember("Bras_0001_allcorrect_mission"));
    EXPECT_TRUE(flags.HasMember("Bras_0001_nodead_mission"));
    EXPECT_FALSE(flags.HasMember("Bras_0002_combo_mission")) << "another area's mission";
    EXPECT_FALSE(flags.HasMember("Bras_0001_useskill_mission")) << "a mission the area does not have";
    EXPECT_FALSE(flags.HasMember("Bras_0001_turnlimit_mission")) << "a flag sent as false";
    // 60 experience for each of the party: level 7 begins at 53, and the status values follow.
    std::set<int> party;
    // start() fought with party 0 by default, so only that party's ids are gathered; everyone else
    // must still have no experience.
    for (const auto& id : battle["party"][0].GetArray()) party.insert(id.GetInt());
    for (rapidjson::SizeType i = 0; i < cleared["avators"].Size(); ++i) {
        const auto& avator = cleared["avators"][i];
        if (!party.count(avator[0].GetInt())) {
            EXPECT_EQ(avator[2].GetInt(), 0) << "not in the party that fought";
            continue;
        }
        EXPECT_EQ(avator[2].GetInt(), 60);
        EXPECT_EQ(avator[3].GetInt(), 7);
        // Characters are compared by position, which relies on the start reply and the clear reply
        // listing them in the same order. Entry 0 is the character's id, entry 2 the experience
        // and entry 3 the level.
        EXPECT_GT(avator[5].GetInt(), battle["avators"][i][5].GetInt());
        EXPECT_GT(avator[4].GetInt(), battle["avators"][i][4].GetInt());
    }

    // The same report again, and then a different one: the first answer, nothing more.
    for (const auto& [status, clearData] : {std::pair{9, results(battle)}, std::pair{1, std::string("{}")}}) {
        auto again = report(userId, battleId, status, R"({"clearData": )" + clearData + "}");
        ASSERT_TRUE(again["success"].IsTrue());
        EXPECT_EQ(again["resultRing"].GetInt(), 200);
        EXPECT_EQ(envelope::writeCompactJson(again["message"]), envelope::writeCompactJson(cleared["message"]));
        EXPECT_EQ(again["ring"].GetInt(), ring + 200);
        EXPECT_EQ(again["key"].GetInt(), key + 1);
        EXPECT_EQ(again["presents"].Size(), presents + 2);
        EXPECT_EQ(again["avators"][0][2].GetInt(), 60);
    }
    // The clear shows the next area of the map.
    EXPECT_TRUE(start(userId, "Bras_0002")["success"].IsTrue());
}

// Two sends of one report at once, as a client's resend may race its lost first try.
TEST_P(BattleCommands, OneReportSentTwiceAtOnceIsGrantedOnce) {
    const std::string userId = newAccount();
    // A race shows only when the two requests overlap closely, so it is tried five times. Every
    // round opens a new battle, and clearing the same area again pays the full 200 each time,
    // which is why ring is read afresh.
    for (int round = 0; round < 5; ++round) {
        auto battle = start(userId, "Bras_0001");
        ASSERT_TRUE(battle["success"].IsTrue());
        const int ring = battle["ring"].GetInt();
        const int id = battle["battleId"].GetInt();
        // Each thread writes its own element, so no lock is needed, and the values are read only
        // after both joins. A reply without resultRing leaves -1, which tells a refusal apart from
        // a wrong amount.
        int seen[2] = {0, 0};
        std::thread senders[2];
        for (int i = 0; i < 2; ++i) {
            senders[i] = std::thread([&, i] {
                // Reporting one of the questions handed out is enough; a clear does not have to
                // account for all of them.
                auto reply = report(userId, id, 9, R"({"clearData": {"1001": true}})");
                seen[i] = reply.HasMember("resultRing") ? reply["resultRing"].GetInt() : -1;
            });
        }
        for (auto& sender : senders) sender.join();
        EXPECT_EQ(seen[0], 200);
        EXPECT_EQ(seen[1], 200);
        // Both senders are told 200, so their replies alone cannot reveal a double grant. The
        // total fetched afterwards does: it would be ring + 400.
        EXPECT_EQ(command("home", userId)["ring"].GetInt(), ring + 200) << "round " << round;
    }
}

TEST_P(BattleCommands, ALostBattleGrantsNothing) {
    const std::string userId = newAccount();
    auto battle = start(userId, "Pellunor_0001");
    ASSERT_TRUE(battle["success"].IsTrue());
    auto lost = report(userId, battle["battleId"].GetInt(), 1, R"({"clearData": {}})");
    ASSERT_TRUE(lost["success"].IsTrue());
    EXPECT_TRUE(lost["questComplete"].IsArray());
    // The member is absent, not 0, after a loss, so a reader has to test for it before using it.
    // The message list, by contrast, is present and empty.
    EXPECT_FALSE(lost.HasMember("resultRing"));
    EXPECT_EQ(lost["message"].Size(), 0u);
    EXPECT_EQ(lost["ring"].GetInt(), battle["ring"].GetInt());
    EXPECT_FALSE(lost["clearFlg"].HasMember("Pellunor_Pellunor_0001_clear"));
    EXPECT_EQ(lost["avators"][0][2].GetInt(), 0);
}

TEST_P(BattleCommands, AReportThatDoesNotFitIsRefusedAndLeavesTheBattleOpen) {
    const std::string userId = newAccount();
    const std::string stranger = newAccount();
    auto battle = start(userId, "Bras_0001");
    ASSERT_TRUE(battle["success"].IsTrue());
    const int id = battle["battleId"].GetInt();
    // The valid report that the rows below depart from: 1001 is an ordinary question and takes
    // true or false, while 3001 is a majority question and takes the chosen side as 0 or 1.
    const std::string ok = R"({"clearData": {"1001": true, "3001": 1}})";
    // Each row has one fault and is sound otherwise, so that fault must be the cause of the
    // refusal. The two rows with a bad analysis therefore use the valid results, and the stranger
    // sends a report that the owner could have sent.
    const struct {
        const char* why;
        std::string userId;
        int battleId;
        int status;
        std::string clearData;
        std::string analysis;
    } cases[] = {
        {"an unknown status", userId, id, 5, ok, "{}"},
        {"results that are not JSON", userId, id, 9, "{\"clearData\": ", "{}"},
        {"results without their member", userId, id, 9, R"({"missionFlg": {}})", "{}"},
        {"a question never handed out", userId, id, 9, R"({"clearData": {"1501": true}})", "{}"},
        {"a question number that is not one", userId, id, 9, R"({"clearData": {"x1": true}})", "{}"},
        {"a verdict that is text", userId, id, 9, R"({"clearData": {"1001": "yes"}})", "{}"},
        {"a side other than 0 or 1", userId, id, 9, R"({"clearData": {"3001": 2}})", "{}"},
        {"a side under a question", userId, id, 9, R"({"clearData": {"1001": 0}})", "{}"},
        {"a verdict under a majority question", userId, id, 9, R"({"clearData": {"3001": true}})", "{}"},
        {"a side as a fraction", userId, id, 9, R"({"clearData": {"3001": 0.5}})", "{}"},
        {"a side as text", userId, id, 9, R"({"clearData": {"3001": "1"}})", "{}"},
        {"a majority question of another area", userId, id, 9, R"({"clearData": {"3005": 0}})", "{}"},
        {"an analysis that is a list", userId, id, 9, ok, "[]"},
        {"damage as text", userId, id, 9, ok, R"({"attackDameges": ["big"]})"},
        {"another player's battle", stranger, id, 9, ok, "{}"},
        {"a battle that does not exist", userId, id + 1000, 9, ok, "{}"},
    };
    for (const auto& c : cases) {
        auto reply = report(c.userId, c.battleId, c.status, c.clearData, c.analysis);
        EXPECT_FALSE(reply["success"].IsTrue()) << c.why;
    }
    // The same battle can still be cleared after all the refusals, and exactly 200 rings arrive. A
    // refused report that had closed the battle or paid something out would show here.
    auto cleared = report(userId, id, 9, ok, "{}");
    ASSERT_TRUE(cleared["success"].IsTrue());
    EXPECT_EQ(cleared["ring"].GetInt(), battle["ring"].GetInt() + 200);
}

TEST_P(BattleCommands, MoreQuestionsComeOnlyForTheOpenBattle) {
    const std::string userId = newAccount();
    auto battle = start(userId, "Bras_0001");
    ASSERT_TRUE(battle["success"].IsTrue());
    // Kept from the opening list so that the refill can be compared with it: as long as the area
    // has questions not yet handed out, those come first.
    const auto first = quizIds(battle["quizData"]);

    auto more = command("requestQuizData", userId, {{"areaId", "\"Bras_0001\""}, {"type", "\"normal\""}});
    ASSERT_TRUE(more["success"].IsTrue());
    ASSERT_GE(more["quizData"].Size(), 5u);
    for (const auto& q : more["quizData"].GetArray()) {
        EXPECT_STREQ(q["type"].GetString(), "normal");
        EXPECT_FALSE(first.count(q["quizId"].GetInt())) << "handed out twice while others wait";
    }
    // The hard questions asked for here also arrive under quizData, although the start reply lists
    // them under hardQuiz.
    auto hard = command("requestQuizData", userId, {{"areaId", "\"Bras_0001\""}, {"type", "\"hard\""}});
    ASSERT_TRUE(hard["success"].IsTrue());
    for (const auto& q : hard["quizData"].GetArray()) EXPECT_STRNE(q["type"].GetString(), "normal");

    // The first pair asks for a type that does not exist, the second for an area that could be
    // started but in which this player has no open battle.
    for (const auto& [areaId, type] : {std::pair{"Bras_0001", "easy"}, std::pair{"Pellunor_0001", "normal"}}) {
        auto refused = command("requestQuizData", userId, {{"areaId", quoted(areaId)}, {"type", quoted(type)}});
        EXPECT_FALSE(refused["success"].IsTrue()) << areaId << " " << type;
    }
    // What came later may be reported; once the battle ended nothing more comes.
    const int later = more["quizData"][0]["quizId"].GetInt();
    auto cleared = report(userId, battle["battleId"].GetInt(), 9,
                          R"({"clearData": {")" + std::to_string(later) + R"(": false}})");
    ASSERT_TRUE(cleared["success"].IsTrue());
    auto after = command("requestQuizData", userId, {{"areaId", "\"Bras_0001\""}, {"type", "\"normal\""}});
    EXPECT_FALSE(after["success"].IsTrue());
}

TEST_P(BattleCommands, AContinueTakesFiveKeysWhileTheBattleIsOpen) {
    const std::string userId = newAccount();
    auto battle = start(userId, "Tarquel_0001");
    ASSERT_TRUE(battle["success"].IsTrue());
    const std::string id = std::to_string(battle["battleId"].GetInt());
    int keys = battle["key"].GetInt();
    // The loop depends on this amount: 20 keys at 5 each pay for exactly four continues, 15, 10, 5
    // and 0 being left in turn, and the fifth attempt finds none.
    ASSERT_EQ(keys, 20);
    for (int i = 0; i < 4; ++i) {
        auto reply = command("battleContinue", userId, {{"battleId", id}});
        ASSERT_TRUE(reply["success"].IsTrue());
        keys -= 5;
        EXPECT_EQ(reply["key"].GetInt(), keys);
    }
    auto broke = command("battleContinue", userId, {{"battleId", id}});
    EXPECT_FALSE(broke["success"].IsTrue()) << "no keys left";
    // A new account has keys enough to pay, so this refusal comes from the battle belonging to
    // somebody else.
    EXPECT_FALSE(command("battleContinue", newAccount(), {{"battleId", id}})["success"].IsTrue());

    auto ended = start(userId, "Pellunor_0001");
    ASSERT_TRUE(report(userId, ended["battleId"].GetInt(), 1, R"({"clearData": {}})")["success"].IsTrue());
    auto late = command("battleContinue", userId, {{"battleId", std::to_string(ended["battleId"].GetInt())}});
    EXPECT_FALSE(late["success"].IsTrue()) << "the battle is over";
}

TEST_P(BattleCommands, SupportMembersAreOfferedAndOnlyTheOfferedMayJoin) {
    const std::string userId = newAccount();
    auto offer = command("extraMember", userId);
    ASSERT_TRUE(offer["success"].IsTrue());
    const auto& members = offer["member"];
    ASSERT_EQ(members.Size(), 3u);
    std::set<std::string> motions;
    for (const auto& m : members.GetArray()) {
        ASSERT_EQ(m.Size(), 7u);
        EXPECT_EQ(m[0].GetInt(), m[6].GetInt());
        EXPECT_EQ(m[2].GetInt(), 0);
        ASSERT_EQ(m[4].Size(), 27u);
        // Entry 4 is the member's character, and its entry 22 is read as a weapon only when it has
        // the full 23 values; a shorter one is passed over because it has no value at position 13
        // to count on.
        if (m[4][22].Size() == 23) motions.insert(m[4][22][13].GetString());
    }
    EXPECT_TRUE(motions.count("special")) << "with the starter party every weapon motion fights";
    // A battle is joined by the id of the member's character, the first value of entry 4, and not
    // by the member number in entry 0.
    const int supportId = members[0][4][0].GetInt();
    EXPECT_TRUE(start(userId, "Bras_0001", 0, supportId)["success"].IsTrue());
    EXPECT_FALSE(start(newAccount(), "Bras_0001", 0, supportId)["success"].IsTrue()) << "offered to someone else";
}

TEST_P(BattleCommands, AFriendRequestGoesOutOnce) {
    const std::string userId = newAccount();
    const std::string otherId = newAccount();
    // The friendId a player sees at home is the number others send as memberId, so these two serve
    // as the targets of the requests below.
    const int own = command("home", userId)["friendId"].GetInt();
    const int other = command("home", otherId)["friendId"].GetInt();
    // The order of the calls matters for 1001: the first request to that member succeeds and is
    // remembered, which is what makes the second one fail.
    auto request = [&](int memberId) {
        return command("friendMaster", userId, {{"status", "\"friendRequest\""}, {"memberId", std::to_string(memberId)}});
    };
    EXPECT_TRUE(request(1001)["success"].IsTrue()) << "a sample player";
    EXPECT_FALSE(request(1001)["success"].IsTrue()) << "twice";
    EXPECT_TRUE(request(other)["success"].IsTrue()) << "another player";
    EXPECT_FALSE(request(own)["success"].IsTrue()) << "oneself";
    EXPECT_FALSE(request(12345)["success"].IsTrue()) << "nobody";
}

// The bout's questions: the start sends the area's majority list, and "requestMajority" sends it
// again for the player's newest open battle, and for nobody else.
TEST_P(BattleCommands, MajorityQuestionsComeForTheOpenBattle) {
    const std::string userId = newAccount();
    const std::string stranger = newAccount();
    // Asked before any battle exists, so the refusal cannot be mixed up with that of a battle that
    // has ended, which is tested last.
    auto none = command("requestMajority", userId);
    EXPECT_FALSE(none["success"].IsTrue()) << "no battle yet";
    EXPECT_TRUE(none["error"].IsString());

    auto battle = start(userId, "Test_skills");
    ASSERT_TRUE(battle["success"].IsTrue()) << envelope::writeCompactJson(battle);
    // The client takes the last first: 49/50 of 99, then 50/50, then 10/90.
    const auto& started = battle["majority"];
    ASSERT_EQ(started.Size(), 3u);
    // Each row is quizId, left count, right count and total. The list runs backwards from the
    // order of play: 3005 stands last and is played first, and its 49 + 50 add up to 99.
    const int expected[][4] = {{3007, 10, 90, 100}, {3006, 50, 50, 100}, {3005, 49, 50, 99}};
    for (rapidjson::SizeType i = 0; i < 3; ++i) {
        EXPECT_EQ(started[i]["quizId"].GetInt(), expected[i][0]);
        EXPECT_EQ(started[i]["leftCount"].GetInt(), expected[i][1]);
        EXPECT_EQ(started[i]["rightCount"].GetInt(), expected[i][2]);
        EXPECT_EQ(started[i]["totalCount"].GetInt(), expected[i][3]);
        for (const char* key : {"question", "leftAnswer", "rightAnswer"}) EXPECT_GT(started[i][key].GetStringLength(), 0u);
    }

    auto more = command("requestMajority", userId);
    ASSERT_TRUE(more["success"].IsTrue()) << envelope::writeCompactJson(more);
    EXPECT_FALSE(more.HasMember("quizData")) << "a reply with questions reads as a refill";
    // Comparing the written JSON covers the order and every field, so the repeat must be the same
    // list and not merely the same questions.
    EXPECT_EQ(envelope::writeCompactJson(more["majority"]), envelope::writeCompactJson(started));
    EXPECT_FALSE(command("requestMajority", stranger)["success"].IsTrue()) << "another player's battle";

    // The newest open battle decides; once every battle has ended, nothing comes.
    auto later = start(userId, "Pellunor_0001");
    ASSERT_TRUE(later["success"].IsTrue());
    auto second = command("requestMajority", userId);
    ASSERT_TRUE(second["success"].IsTrue());
    // Two battles are open at this point, and the one started last supplies the questions.
    EXPECT_EQ(quizIds(second["majority"]), quizIds(later["majority"]));
    ASSERT_TRUE(report(userId, later["battleId"].GetInt(), 1, R"({"clearData": {}})")["success"].IsTrue());
    // Ending the newer battle does not end the search: the older one is now the newest still open,
    // so its questions come again.
    EXPECT_EQ(quizIds(command("requestMajority", userId)["majority"]), quizIds(started)) << "the older battle is open";
    ASSERT_TRUE(report(userId, battle["battleId"].GetInt(), 1, R"({"clearData": {}})")["success"].IsTrue());
    auto ended = command("requestMajority", userId);
    EXPECT_FALSE(ended["success"].IsTrue());
    EXPECT_FALSE(ended.HasMember("majority"));
}

// A bout's entry is the side chosen, not an answer: it neither spoils nor earns "every answer right".
TEST_P(BattleCommands, BoutEntriesAreNoAnswers) {
    const std::string missions = R"({"Bras_0001_allcorrect_mission": true, "Bras_0001_nodead_mission": true})";
    // The answers text is pasted between the braces of clearData. In the last row there are only
    // sides and no answers, so nothing counts as wrong and the mission is still earned.
    const struct {
        const char* why;
        const char* answers;
        bool allCorrect;
    } cases[] = {
        {"right answers and a bout on the left", R"("1001": true, "1101": true, "3001": 0)", true},
        {"right answers and a bout on the right", R"("1001": true, "3001": 1, "3002": 0)", true},
        {"a wrong answer beside a bout", R"("1001": true, "1101": false, "3001": 1)", false},
        {"bouts only", R"("3001": 1, "3004": 0)", true},
    };
    // Every row plays on a new account, so a mission flag earned in one row cannot turn up in the
    // third, which expects it to be missing.
    for (const auto& c : cases) {
        const std::string other = newAccount();
        auto battle = start(other, "Bras_0001");
        ASSERT_TRUE(battle["success"].IsTrue());
        auto cleared = report(other, battle["battleId"].GetInt(), 9,
                              std::string(R"({"clearData": {)") + c.answers + R"(}, "missionFlg": {}})", "{}", missions);
        ASSERT_TRUE(cleared["success"].IsTrue()) << c.why << ": " << envelope::writeCompactJson(cleared);
        EXPECT_EQ(cleared["clearFlg"].HasMember("Bras_0001_allcorrect_mission"), c.allCorrect) << c.why;
        EXPECT_TRUE(cleared["clearFlg"].HasMember("Bras_0001_nodead_mission")) << c.why;
        // The rings do not depend on the answers: even the row with a wrong one receives the full
        // 200.
        EXPECT_EQ(cleared["resultRing"].GetInt(), 200) << c.why;
    }
}

// TEST_P only defines a pattern; this line makes every test above run once for each entry of
// kEveryStore, with storeName supplying the suffix that shows which store failed.
INSTANTIATE_TEST_SUITE_P(Stores, BattleCommands, ::testing::ValuesIn(kEveryStore), storeName);

} // namespace
} // namespace servertest
