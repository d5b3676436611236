#pragma once

// A generated scene of about `lines` lines: messages, params, long if branches and a choice at
// the end. Shared by the story benchmarks, so their per-line figures compare the same text.
#include <string>

namespace benchscene {

inline std::string makeScene(int lines)
{
    std::string text;
    int written = 0;
    auto add = [&](const std::string& line) {
        text += line;
        ++written;
    };
    for (int block = 0; written < lines - 4; ++block) {
        add("@@params{\"parameter\":{\"hp\":\"+1\",\"name\":\"n" + std::to_string(block % 7) + "\"}}\n");
        add("\tline " + std::to_string(block) + " for ${name}\n");
        add("\tand its second line\n");
        add("\n");
        if (block % 10 == 0) {
            add("@@if{\"query\":[{\"name\":\"hp\",\"exp\":\">\",\"value\":0}]}\n");
            for (int i = 0; i < 20; ++i) add(i % 2 ? "@@params{\"parameter\":{\"x\":\"+2\"}}\n" : "\tbranch text\n");
            add("@@else\n\tnever\n@@endif\n");
            written += 2;
        }
    }
    text += "@@select{}\n@@selectlabel{\"label\":\"a\",\"call\":\"end\"}\n@@selectlabel{\"label\":\"b\",\"call\":\"end\"}\n@@endselect\n";
    return text;
}

} // namespace benchscene
