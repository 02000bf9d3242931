#pragma once
// Tests that draw through a GL renderer (Mesa's software GL on the offscreen video driver) hold one of
// these while the renderer lives: the driver keeps allocations that it never frees, and by exit it has
// been unloaded, so the leak checker could neither name it nor tell them from the test's own. What is
// allocated on this thread meanwhile is left out of the leak report; everything else is still checked.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace test {

class GlDriverLeaksIgnored {
  public:
#if defined(__SANITIZE_ADDRESS__)
    GlDriverLeaksIgnored() {
        __lsan_disable();
    }
    ~GlDriverLeaksIgnored() {
        __lsan_enable();
    }
#else
    GlDriverLeaksIgnored() {}  // user-provided: a held scope is not an unused variable
#endif
    GlDriverLeaksIgnored(const GlDriverLeaksIgnored&) = delete;
    GlDriverLeaksIgnored& operator=(const GlDriverLeaksIgnored&) = delete;
};

}  // namespace test
