/*
 * Checks the text, file and JSON helpers of TKSutil against fixed inputs and exact results. The
 * text cases sit in one table whose entries turn each result into a string, so a single loop can
 * compare them all. The file test writes a small probe file, reads it back and then deletes it to
 * see the answers for a missing file. The JSON tests go from text to engine objects and back, and
 * the ones that create engine objects drain the autorelease pool as their last step.
 */
#include "script/util/TKSutil.h"

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Value.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace {

// Three Japanese characters, three bytes each.
const std::string kJapanese = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";

// One row of the table. The call is stored rather than its result, so it runs inside the loop's
// check, and a failure is reported with the text in what.
struct TextCase {
    const char* what;
    std::function<std::string()> run;
    std::string expected;
};

// The brackets make piece borders visible: {"a", "b"} becomes "[a][b]", and an empty piece would
// show up as "[]" instead of vanishing.
std::string joined(const std::vector<std::string>& pieces)
{
    std::string out;
    for (const auto& p : pieces) out += "[" + p + "]";
    return out;
}

// TKSutil::replace edits its argument in place, so text is taken by value and the edited copy is
// returned.
std::string replaced(std::string text, const char* from, const char* to)
{
    TKSutil::replace(text, from, to);
    return text;
}

std::string rgb(const char* text)
{
    engine::Color3B c = TKSutil::string2RGB(text);
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

} // namespace

// The text helpers, including malformed UTF-8 and short colour texts.
TEST(TKSutilText, EdgeCases)
{
    // Some literals are split, as in "\xc3\xa9" "b", because a hex escape takes in every hex digit
    // that follows and would swallow the b. The step taken from a lead byte explains the odd
    // counts: "\x80ab" is read as two bytes plus one, giving 2, and "\xff" "abcd" as four plus
    // one, also 2. Colours are read in pairs: "ff8" gives ff, 8 and nothing, so 255,8,0. The %Y
    // case checks only the size, since time 0 falls in 1969 or 1970 depending on the time zone.
    const std::vector<TextCase> cases = {
        {"length of three Japanese characters", [] { return std::to_string(TKSutil::UTF8length(kJapanese)); }, "3"},
        {"length of mixed text", [] { return std::to_string(TKSutil::UTF8length("a\xc3\xa9" "b")); }, "3"},
        {"length of a cut-off sequence", [] { return std::to_string(TKSutil::UTF8length("ab\xe6\x97")); }, "3"},
        {"a stray continuation byte steps two bytes", [] { return std::to_string(TKSutil::UTF8length("\x80" "ab")); }, "2"},
        {"a byte from 0xF8 steps four bytes", [] { return std::to_string(TKSutil::UTF8length("\xff" "abcd")); }, "2"},
        {"substr counts a stray continuation byte as a lead", [] { return TKSutil::UTF8substr("\xbf" "abc", 2); }, "\xbf" "ab"},
        {"substr 2 of Japanese is six bytes", [] { return TKSutil::UTF8substr(kJapanese, 2); }, kJapanese.substr(0, 6)},
        {"substr 0 is the whole text", [] { return TKSutil::UTF8substr(kJapanese, 0); }, kJapanese},
        {"substr negative is the whole text", [] { return TKSutil::UTF8substr(kJapanese, -1); }, kJapanese},
        {"substr past the end", [] { return TKSutil::UTF8substr("ab", 5); }, "ab"},
        {"substr never runs past a cut-off sequence", [] { return TKSutil::UTF8substr("a\xf0\x9f", 2); }, "a\xf0\x9f"},
        {"split drops empty pieces", [] { return joined(TKSutil::split(",a,,b,", ",")); }, "[a][b]"},
        {"split by a longer separator", [] { return joined(TKSutil::split("x--y----z", "--")); }, "[x][y][z]"},
        {"split of separators only", [] { return joined(TKSutil::split(",,,", ",")); }, ""},
        {"replace does not rescan its insertion", [] { return replaced("aba", "a", "aa"); }, "aabaa"},
        {"replace by nothing", [] { return replaced("a-b-c", "-", ""); }, "abc"},
        {"replace of an empty search text changes nothing", [] { return replaced("abc", "", "x"); }, "abc"},
        {"colour without prefix", [] { return rgb("ff8000"); }, "255,128,0"},
        {"colour with 0x prefix", [] { return rgb("0xff8000"); }, "255,128,0"},
        {"short colour text leaves missing fields 0", [] { return rgb("ff8"); }, "255,8,0"},
        {"invalid hex digits end a field", [] { return rgb("fgzz10"); }, "15,0,16"},
        {"empty colour text", [] { return rgb(""); }, "0,0,0"},
        {"time format in local time", [] { return std::to_string(TKSutil::timeFormat(0, "%Y").size()); }, "4"},
        {"time format is bounded", [] { return std::to_string(TKSutil::timeFormat(0, std::string(100, 'x')).size()); }, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
}

TEST(TKSutilText, CreateIdIsSixteenLowercaseAlphanumerics)
{
    std::string a = TKSutil::createId(), b = TKSutil::createId();
    ASSERT_EQ(a.size(), 16u);
    // npos means that no character outside the allowed set was found.
    EXPECT_EQ(a.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    // The two calls follow each other directly, so an id built from a coarse clock alone would
    // fail here.
    EXPECT_NE(a, b);
}

// Bytes at or above 0x80 count negative, and the sum wraps instead of overflowing.
TEST(TKSutilFile, CheckSumOfSignedBytes)
{
    // The process id in the name keeps test runs that share a directory from overwriting each
    // other's probe file.
    std::string path = std::string(std::getenv("GDT_BINARY_DIR") ? std::getenv("GDT_BINARY_DIR") : ".") + "/checksum_probe_" + std::to_string(::getpid()) + ".bin";
    {
        // The stream lives in its own block so that it is closed, and its bytes flushed, before
        // the file is read below. Binary mode keeps the bytes unchanged.
        std::ofstream out(path, std::ios::binary);
        out << "\x01\x02\xff\x80";
    }
    // As signed bytes, 0xff is -1 and 0x80 is -128, so the sum is -126; unsigned bytes would give
    // 386.
    EXPECT_EQ(TKSutil::fileCheckSum(path), 1 + 2 - 1 - 128);
    EXPECT_EQ(TKSutil::getFileText(path), "\x01\x02\xff\x80");
    std::remove(path.c_str());
    // A missing file gives 0 and an empty text, not an error. Bytes such as 0x01 0xff also add up
    // to 0, so the sum alone does not tell whether a file exists.
    EXPECT_EQ(TKSutil::fileCheckSum(path), 0);
    EXPECT_EQ(TKSutil::getFileText(path), "");
    // 20,000,000 times 127 is 2,540,000,000, which fits an unsigned 32-bit number but not a signed
    // one; the cast turns it into -1,754,967,296.
    EXPECT_EQ(TKSutil::checkSum(std::string(20'000'000, '\x7f')), static_cast<int32_t>(20'000'000u * 127u));
}

// Every number becomes a Double, nulls are left out of arrays and objects, kinds survive a round trip.
TEST(TKSutilJson, KindsAndRoundTrip)
{
    rapidjson::Document doc;
    doc.Parse(R"({"n":3,"f":1.5,"s":"x","t":true,"z":null,"a":[1,null,{"k":"v"}],"o":{"q":false}})");
    ASSERT_FALSE(doc.HasParseError());
    engine::Dictionary* dict = TKSutil::json2dict(doc);
    ASSERT_NE(dict->get<engine::Double>("n"), nullptr);
    EXPECT_EQ(dict->get<engine::Double>("n")->value(), 3.0);
    EXPECT_FALSE(dict->has("z"));
    engine::Array* array = dict->getArray("a");
    ASSERT_NE(array, nullptr);
    // The null takes no slot, so the object moves from index 2 in the text to index 1 here.
    ASSERT_EQ(array->count(), 2u);
    EXPECT_NE(array->at<engine::Dictionary>(1), nullptr);
    // Keys come back in the order of the text, without z. The exact output text below relies on
    // this order.
    EXPECT_EQ(dict->keys(), (std::vector<std::string>{"n", "f", "s", "t", "a", "o"}));

    rapidjson::Document out(rapidjson::kObjectType);
    TKSutil::dict2json(dict, out, out);
    // The integers 3 and 1 return as 3.0 and 1.0, because a Double no longer knows that it was
    // written without a fraction.
    EXPECT_EQ(TKSutil::toJsonText(out), R"({"n":3.0,"f":1.5,"s":"x","t":true,"a":[1.0,{"k":"v"}],"o":{"q":false}})");
    // dict and array are raw pointers that hold no reference, so the pool is drained only after
    // their last use.
    engine::AutoreleasePool::drain();
}

TEST(TKSutilJson, WritesEngineKindsAndSkipsOthers)
{
    engine::RefPtr<engine::Dictionary> dict = engine::Dictionary::create();
    dict->setInt("neg", -2);
    dict->setInt("pos", 7);
    dict->set("float", engine::Float::create(0.5f));
    // JSON has no notation for NaN, so this entry is expected to be left out of the output, just
    // like "other" below.
    dict->set("nan", engine::Double::create(std::nan("")));
    dict->set("node", engine::Dictionary::create()); // an empty dictionary is still written
    struct Other : engine::Ref {};
    dict->set("other", engine::makeAutoreleased<Other>());
    engine::Array* list = engine::Array::create();
    list->add(engine::Dictionary::create());
    dict->set("list", list);

    rapidjson::Document out(rapidjson::kObjectType);
    {
        // The texts are copied: the document stays valid after the dictionary goes.
        engine::RefPtr<engine::Dictionary> temp = engine::Dictionary::create();
        // Forty characters do not fit rapidjson's inline short strings, so the copy needs memory
        // that belongs to the document.
        temp->setString(std::string(40, 'k'), std::string(40, 'v'));
        TKSutil::dict2json(temp.get(), out, out);
    }
    // The second call adds to the same object instead of starting afresh, which is why the long
    // key comes first in the expected text.
    TKSutil::dict2json(dict.get(), out, out);
    EXPECT_EQ(TKSutil::toJsonText(out),
              "{\"" + std::string(40, 'k') + "\":\"" + std::string(40, 'v') +
                  R"(","neg":-2,"pos":7,"float":0.5,"node":{},"list":[{}]})");
    // Integers set through setInt stay integers: rapidjson answers false to both IsUint and IsInt
    // for a value stored as a double.
    EXPECT_TRUE(out["pos"].IsUint());
    EXPECT_TRUE(out["neg"].IsInt());
    engine::AutoreleasePool::drain();
}

// Text from outside may nest without end: it is refused, never a stack overflow.
TEST(TKSutilJson, DeepNestingIsRefusedWithoutRecursion)
{
    // Builds balanced brackets: nested(2, '[', ']') gives "[[]]".
    auto nested = [](int depth, char open, char close) {
        return std::string(static_cast<size_t>(depth), open) + std::string(static_cast<size_t>(depth), close);
    };
    rapidjson::Document doc;
    EXPECT_TRUE(TKSutil::parseJson(nested(TKSutil::kMaxJsonDepth, '[', ']'), doc));
    EXPECT_TRUE(doc.IsArray());
    // The limit is inclusive: kMaxJsonDepth levels pass and one more fails. The refusal also
    // clears the document, which still held the array from the call before.
    EXPECT_FALSE(TKSutil::parseJson(nested(TKSutil::kMaxJsonDepth + 1, '[', ']'), doc));
    EXPECT_TRUE(doc.IsNull());
    EXPECT_FALSE(TKSutil::parseJson(nested(1000000, '[', ']'), doc));
    std::string deepObject;
    // With its closing braces this is well-formed JSON, so only its depth can be the reason for
    // the refusal.
    for (int i = 0; i < 200000; ++i) deepObject += "{\"a\":";
    deepObject += "1" + std::string(200000, '}');
    EXPECT_FALSE(TKSutil::parseJson(deepObject, doc));
    EXPECT_FALSE(TKSutil::parseJson("{\"a\": ", doc));
    // The same document is used again after several failures, so a refused text must not spoil the
    // next parse.
    EXPECT_TRUE(TKSutil::parseJson("{\"mode\": \"login\"}", doc));
    EXPECT_TRUE(doc.IsObject());
}
