#include "system/iz_system.h"

#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_notify.h"
#include "system/iz_error.h"
#include "system/iz_heap.h"
#include "system/varn/iz_timer.h"

int IzSystemInit() {
    // The notices first: they clear the error-message hook the error system sets.
    KfInitNotify();
    KfInitMath();
    _izErrorSystemInit();
    _izHeapSystemInit();
    return IzTimerSystemInitialize(nullptr) != 0 ? 1 : 0;
}

int IzSystemFinish() {
    _izHeapSystemFinish();
    _izErrorSystemFinish();
    return 1;
}
