#pragma once
// A message pump that counts the passes of a walk (the library drains the
// queue once a pass) and cancels the call at a chosen one: through the
// token given, else as the exports' caller does.
#include "sevrin/CallContext.h"
#include "sevrin/Sevrin.h"

namespace sevtest {

struct PassCounter {
    int passes = 0;
    int cancelAt = 0; // 0: no cancel
    sevrin::CCancelToken* cancel = nullptr;
    static void Pump(void* self) {
        auto* c = static_cast<PassCounter*>(self);
        if (++c->passes != c->cancelAt)
            return;
        if (c->cancel)
            c->cancel->Request();
        else
            DatMpgConvert_Cancel();
    }
};

} // namespace sevtest
