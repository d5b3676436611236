#pragma once

#include <string>

// A plain full-screen message over a darkened background: the waiting display of the point
// platform. It takes no touches. One at a time: showing again changes its text.
class ModalDialog {
public:
    static constexpr int kZOrder = 65535;
    static constexpr int kLabelTag = 1;

    static void show(const std::string& text);
    static void close();
    static bool isDisplayed();
};
