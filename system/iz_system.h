// Start and finish of the system framework's process-wide services: the
// render-state layer's notices and math, the error printing, the heap system
// and the system timer.
#pragma once

// 1 when the system timer started, else 0.
int IzSystemInit();
// Always 1.
int IzSystemFinish();
