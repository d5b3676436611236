/*
 * Checks the property list parser from both sides: one document covering the value kinds must
 * become the right object tree, and a set of broken documents must be refused with an error
 * message. The good document is read back through typed lookups, which show the stored class, and
 * through value getters, which show the content. The parsed objects are reached through raw
 * pointers, so each test drains the autorelease pool as its last step.
 */
#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Plist.h"
#include "engine/Ref.h"
#include "engine/Value.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// The shape of a sprite-frame atlas, with every value kind once.
constexpr const char* kAtlas = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>frames</key>
    <dict>
        <key>btn.png</key>
        <dict>
            <key>frame</key><string>{{2,4},{100,50}}</string>
            <key>rotated</key><true/>
            <key>trimmed</key><false/>
        </dict>
    </dict>
    <key>metadata</key>
    <dict>
        <key>format</key><integer>2</integer>
        <key>big</key><integer>4294967296</integer>
        <key>scale</key><real>0.5</real>
        <key>textureFileName</key><string>GDT_images.png</string>
        <key>blob</key><data>
            AAEC
            /w==
        </data>
        <key>made</key><date>2024-01-02T03:04:05Z</date>
        <key>list</key><array><integer>-3</integer><string>x</string><array/></array>
    </dict>
</dict>
</plist>)";

} // namespace

TEST(PlistTest, ReadsEveryValueKind)
{
    std::string error;
    // The cast gives null both when parsing fails and when the root is not a dictionary, so the
    // assert below covers both.
    auto* root = dynamic_cast<Dictionary*>(parsePlist(kAtlas, &error));
    ASSERT_NE(root, nullptr) << error;
    EXPECT_EQ(root->keys(), (std::vector<std::string>{"frames", "metadata"}));
    Dictionary* frame = root->getDictionary("frames")->getDictionary("btn.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getString("frame"), "{{2,4},{100,50}}");
    EXPECT_NE(frame->get<Boolean>("rotated"), nullptr);
    EXPECT_TRUE(frame->getBool("rotated"));
    // The fallback is true, so a false result has to come from the stored entry and not from a
    // missing key.
    EXPECT_FALSE(frame->getBool("trimmed", true));

    Dictionary* meta = root->getDictionary("metadata");
    ASSERT_NE(meta->get<Integer>("format"), nullptr);
    EXPECT_EQ(meta->getInt("format"), 2);
    ASSERT_NE(meta->get<Double>("big"), nullptr);  // too large for an Integer: kept exact
    // The value is 2 to the power 32, which a double represents exactly, so plain equality is fine
    // here.
    EXPECT_EQ(meta->getNumber("big"), 4294967296.0);
    ASSERT_NE(meta->get<Double>("scale"), nullptr);
    EXPECT_DOUBLE_EQ(meta->getNumber("scale"), 0.5);
    // AAEC decodes to 00 01 02 and /w== to ff, with the line break and indent between them
    // skipped. The length 4 is needed because the literal starts with a zero byte and would
    // otherwise end there.
    EXPECT_EQ(meta->getString("blob"), std::string("\x00\x01\x02\xff", 4));
    EXPECT_EQ(meta->getString("made"), "2024-01-02T03:04:05Z");
    Array* list = meta->getArray("list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3u);
    EXPECT_EQ(list->at<Integer>(0)->value(), -3);
    EXPECT_EQ(list->at<String>(1)->value(), "x");
    // An empty array element must still yield an object, not a gap in the list.
    EXPECT_TRUE(list->at<Array>(2)->empty());
    AutoreleasePool::drain();
}

TEST(PlistTest, RefusesMalformedLists)
{
    const char* bad[] = {
        "<plist><dict><key>a</key></dict></plist>",                      // key without value
        "<plist><dict><string>x</string></dict></plist>",                // value without key
        "<plist><dict><key>a</key><integer>1x</integer></dict></plist>",  // not a number
        "<plist><dict><key>a</key><real></real></dict></plist>",
        "<plist><dict><key>a</key><data>!!</data></dict></plist>",
        "<plist><dict><key>a</key><thing/></dict></plist>",
        "<plist><dict>",  // not well-formed
        "<plist></plist>",
        "",
    };
    for (const char* text : bad) {
        // A new string for each document, so a message left by an earlier one cannot satisfy the
        // check below.
        std::string error;
        EXPECT_EQ(parsePlist(text, &error), nullptr) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    AutoreleasePool::drain();
}
