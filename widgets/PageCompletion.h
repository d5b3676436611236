#pragma once

// A page of a screen folder below the main layer that wants to hear when it has become the
// page shown (its fade-in has finished); the main layer tells it as it tells its own pages.
class PageCompletion {
public:
    virtual ~PageCompletion() = default;
    virtual void pageChangeComplete() = 0;
};
