#include "platform/UrlText.h"

#include <gtest/gtest.h>

// Addresses handed to the fetcher and the system browser keep their structure and escapes;
// only bytes that may not stand in a URL are encoded.
TEST(UrlText, EncodingKeepsWhatAddressesMeanAndEscapesTheRest)
{
    struct Case {
        const char* address;
        const char* encoded;
    };
    for (const Case& c : {Case{"https://h.example/a b?q=1&r=%41#top", "https://h.example/a%20b?q=1&r=%41#top"},
                          Case{"http://h/\"<x>\"", "http://h/%22%3Cx%3E%22"},
                          Case{"http://h/日", "http://h/%E6%97%A5"},
                          Case{"http://h/\t\n\x7f", "http://h/%09%0A%7F"},
                          Case{"mailto:a@b?subject=x+y;z=(1)", "mailto:a@b?subject=x+y;z=(1)"}})
        EXPECT_EQ(url_text::encodeUnsafeBytes(c.address), c.encoded) << c.address;

    EXPECT_EQ(url_text::percentEncode("a b/ü~", "/"), "a%20b/%C3%BC~");
    EXPECT_EQ(url_text::percentEncode("a/b"), "a%2Fb");
}

TEST(UrlText, SchemeIsLowerCaseAndOnlyAtTheStart)
{
    EXPECT_EQ(url_text::scheme("HTTPS://x"), "https");
    EXPECT_EQ(url_text::scheme("svn+ssh://x"), "svn+ssh");
    for (const char* none : {"no-colon", ":x", "1http://x", "ht tp://x", "/path:x"})
        EXPECT_EQ(url_text::scheme(none), "") << none;
}
