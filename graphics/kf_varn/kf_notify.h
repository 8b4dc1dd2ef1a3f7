// Notification of the render-state and math layer: failures report a level
// and a code (1 to 69), each code naming one message of a fixed table.
#pragma once

typedef void (*KfErrorMessageCallback)(const char* text);
typedef void (*KfErrorCallback)(int level, int code);

// Builds the code lookup over the message table, sets the trap level to 3 and
// clears both callbacks.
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
