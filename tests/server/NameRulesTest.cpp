#include <gtest/gtest.h>

#include <string>

#include "server/core/NameRules.h"

namespace {

TEST(NameRules, OrdinaryNamesPassHiddenAndReorderingCharactersDoNot) {
    struct Case {
        std::string name;
        bool ok;
    };
    const Case cases[] = {
        {"ab", true},
        {"Zoë Anne", true},
        {"ブラスブラスブラ", true},
        {"勇者　太郎", true},
        {"\xF0\x9F\x90\xB1\xF0\x9F\x90\xB6", true},                       // two emoji
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", true},           // a joined emoji
        {" ab", true},
        {"a", false},
        {"ブラスブラスブラス", false},
        {"", false},
        {"   ", false},
        {"\xE3\x80\x80\xE3\x80\x80", false},                                // ideographic spaces only
        {"\xE2\x80\x8B\xE2\x80\x8B\xE2\x80\x8B", false},                    // zero-width spaces only
        {"\xEF\xBB\xBF\xEF\xBF\xBF", false},                                // a BOM and U+FFFF
        {"ab\xE2\x80\xAE" "cd", false},                                     // U+202E right-to-left override
        {"ab\xE2\x80\x8E", false},                                          // U+200E
        {"ab\xE2\x80\x8F", false},                                          // U+200F
        {"ab\xD8\x9C", false},                                              // U+061C
        {"ab\xE2\x81\xA6" "cd", false},                                     // U+2066 isolate
        {"ab\xE2\x80\xA8" "cd", false},                                     // U+2028 line separator
        {"ab\xE2\x80\xA9", false},                                          // U+2029
        {"ab\xF3\xA0\x80\x81", false},                                      // U+E0001 tag
        {"ab\xF3\xA0\x81\xBF", false},                                      // U+E007F cancel tag
        {"ab\xEF\xB7\x90", false},                                          // U+FDD0 noncharacter
        {"ab\xF0\x9F\xBF\xBE", false},                                      // U+1FFFE noncharacter
        {"a\nb", false},
        {std::string("a\0b", 3), false},
        {"ab\xC2\x85", false},                                              // U+0085, a C1 control
        {"ab\xC0\xAF", false},                                              // overlong '/'
        {"ab\xED\xA0\x80", false},                                          // a lone surrogate
        {"ab\xE3\x81", false},                                              // cut short
    };
    for (const auto& c : cases) EXPECT_EQ(server::isAcceptableName(c.name), c.ok) << c.name;
}

} // namespace
