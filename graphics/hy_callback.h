// The model node callback: one module-wide function the matrix-shot makers
// call for the nodes that ask for it.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_matrix.h"

// (node index, the node's matrix, which it may change, the node's parameter)
typedef void (*HyModelNodeCallback)(int node, KfMatrixNNGL* matrix, uint32_t value);

// A non-null function becomes the callback; null leaves it in place; 1.
int HyCallbackSetModelFunction(HyModelNodeCallback function);
HyModelNodeCallback _hyCallbackGetModelFunction();
