#pragma once

#include "engine/Node.h"

#include <string>

// What every page of the main layer is: a node whose opacity reaches its children, so the
// main layer's cross-fade fades the whole page. The main layer asks the page before leaving it
// and tells it when it has become the page shown.
class GDTPageBase : public engine::Node {
public:
    GDTPageBase() { setCascadeOpacityEnabled(true); }

    // The page is now the current page (its fade-in has finished).
    virtual void pageChangeComplete() {}
    // The main layer wants to switch to `nextPage`; false keeps this page (the page tells the
    // player why) and cancels the switch.
    virtual bool beforeExit(int nextPage) { return true; }

    std::string kindName() const override { return "GDTPageBase"; }
};
