/*
 * Checks the Base64 codec and the random number helpers by their results. The codec faces fixed
 * text pairs, a round trip at each length from 1 to 256 bytes, and malformed texts. The generators
 * are compared with the C library or fed numbers through a replaceable source.
 */
#include "engine/Base64.h"
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace engine;

TEST(Base64Test, EncodesKnownVectorsAndRoundTripsEveryLength)
{
    // The explicit length keeps the zero byte, which would otherwise end the string; ff fe 00
    // splits into 63, 63, 56, 0, hence "//4A".
    const std::pair<std::string, std::string> known[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00", 3), "//4A"}, {"\xfb\xff", "+/8="},
    };
    for (const auto& [bytes, text] : known) {
        EXPECT_EQ(base64Encode(bytes), text);
        EXPECT_EQ(base64Decode(text), bytes) << text;
    }
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all += char(i);
        ASSERT_EQ(base64Decode(base64Encode(all)), all) << i;
    }
    // Long input stays on one line.
    EXPECT_EQ(base64Encode(std::string(200, 'x')).find('\n'), std::string::npos);
}

TEST(Base64Test, RejectsInvalidInput)
{
    // "Zh==" has valid letters and padding, but h is 33, binary 100001, and its low four bits,
    // which belong to no byte, must be zero.
    for (const char* bad : {"Zg=", "Zg", "Z", "Zm9v!A==", "Zm9v\nYmFy", "Z===", "=Zg=", "Zg==Zg==", "Zh==", "Zm9=",
                            "Zm 9v", "-_8="}) {
        EXPECT_FALSE(base64Decode(bad).has_value()) << bad;
    }
}

// The same numbers as the C library's lrand48 for the same seed, and a uniform in [0, 1).
TEST(RandomTest, Rand48FollowsTheLrand48Sequence)
{
    for (uint32_t seed : {0u, 1u, 1766490000u, 0xFFFFFFFFu}) {
        Rand48 ours(seed);
        ::srand48(static_cast<long>(seed));
        for (int i = 0; i < 50; ++i) ASSERT_EQ(ours.next(), static_cast<uint32_t>(::lrand48())) << seed << " " << i;
    }
    Rand48 r(42);
    double lo = 1, hi = 0;
    for (int i = 0; i < 10000; ++i) {
        double u = r.uniform();
        lo = std::min(lo, u);
        hi = std::max(hi, u);
    }
    EXPECT_GE(lo, 0.0);
    EXPECT_LT(hi, 1.0);
    EXPECT_LT(lo, 0.01);
    EXPECT_GT(hi, 0.99);
}

TEST(RandomTest, Random32ModuloIsSafeAndScriptable)
{
    EXPECT_EQ(random32Modulo(0), 0u);
    for (int i = 0; i < 100; ++i) EXPECT_LT(random32Modulo(3), 3u);
    uint32_t next = 10;
    // The lambda refers to a local, so it must be unset before the test returns; 10 and 11 modulo
    // 4 give 2 and 3.
    setRandom32Source([&] { return next++; });
    EXPECT_EQ(random32Modulo(4), 2u);
    EXPECT_EQ(random32Modulo(4), 3u);
    setRandom32Source({});
    // Back on the system generator: 64 draws are not all equal.
    uint32_t first = random32();
    bool differs = false;
    for (int i = 0; i < 64 && !differs; ++i) differs = random32() != first;
    EXPECT_TRUE(differs);
}
