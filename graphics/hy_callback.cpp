/*
 * Keeps one function pointer for the whole module, null until a non-null function is set.
 */
#include "graphics/hy_callback.h"

namespace {

HyModelNodeCallback _hy_model_node_callback;

}  // namespace

int HyCallbackSetModelFunction(HyModelNodeCallback function) {
    if (function) {
        _hy_model_node_callback = function;
    }
    return 1;
}

HyModelNodeCallback _hyCallbackGetModelFunction() { return _hy_model_node_callback; }
