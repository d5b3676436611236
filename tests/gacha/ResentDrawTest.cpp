#include "GachaFixture.h"

#include "gacha/GachaResult.h"
#include "gacha/PageGacha.h"

// The server draws, then its answer is lost as a 500; the client's automatic resend carries the
// same request id, so the player is charged for one draw and sees that one draw.
TEST_F(GachaSceneTest, ADrawWhoseReplyIsLostIsNotDrawnAgainOnTheResend)
{
    startServer(newcomerKit(5));
    ASSERT_NE(openGacha(), nullptr);
    ASSERT_TRUE(server->fault("500-late", 1, "/gdt"));
    ASSERT_TRUE(tapBannerButton("test_new", PageGacha::kOneDrawTag));
    ASSERT_TRUE(playUntil([&] { return driver.isTextVisible("キー1個を使用してガチャを回します、"); })) << driver.describeScreen();
    driver.advanceTime(0.4);
    ASSERT_TRUE(driver.tapText("はい"));
    ASSERT_TRUE(untilState(GachaResult::kWaitLock)) << driver.describeScreen();
    EXPECT_EQ(server->pendingFaults(), 0) << "the first answer was lost";
    EXPECT_EQ(menuKeys(), 4);

    rapidjson::Document home;
    ASSERT_TRUE(command("home", R"("token": "", "osType": "Android")", home));
    EXPECT_EQ(home["key"].GetInt(), 4);
}
