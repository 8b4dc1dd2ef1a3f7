// Notification of the two graphics layers: failures report a level and a
// code, each code naming one message of a fixed table (render-state and math
// layer: codes 1 to 69; graphics layer: codes 1 to 119).
#pragma once

typedef void (*KfErrorMessageCallback)(const char* text);
typedef void (*KfErrorCallback)(int level, int code);

// Builds the code lookup over the render-state table, sets its trap level to
// 3 and clears both callbacks.
void KfInitNotify();
// Empties the lookup.
void KfFinishNotify();
// Calls the error callback with (level, code) when one is set.
void KfNotify(int level, int code);

void KfSetErrorTrapLevel(int level);
int KfGetErrorTrapLevel();
// Stored only: nothing in the layer calls it.
void KfSetErrorMessageCallback(KfErrorMessageCallback callback);
KfErrorMessageCallback KfGetErrorMessageCallback();
void KfSetErrorCallback(KfErrorCallback callback);
KfErrorCallback KfGetErrorCallback();

// The message of a code through the lookup, or null for an unknown code or
// while the lookup is not built.
const char* _kfNotifyFindMessage(int code);

// Graphics layer. HyNotify prints nothing; it only keeps the last report so
// that the layer's failures can be observed.
void HyNotify(int level, int code);
// Builds the lookup over the graphics table and sets its trap level to 3;
// returns the table's end code, 120.
int _hyInitNotify();
void _hyFinishNotify();
void HyNotifySetTrapLevel(int level);
int HyNotifyGetTrapLevel();
const char* _hyNotifyFindMessage(int code);
// Number of HyNotify calls so far; writes the last one's level and code
// (0 and 0 before the first) where the pointers are not null.
int _hyNotifyGetLast(int* level, int* code);
