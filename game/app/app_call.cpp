/*
 * Routes each named call through one optional recorder, which is borrowed and never deleted here;
 * without one, the result is 0.
 */
#include "game/app/app_call.h"

namespace {

AppCallRecorder* s_recorder = nullptr;

}  // namespace

void AppCallSetRecorder(AppCallRecorder* recorder) { s_recorder = recorder; }

AppCallRecorder* AppCallGetRecorder() { return s_recorder; }

bool AppCall(const char* name) { return s_recorder == nullptr || s_recorder->Call(name); }

int AppCallResult(const char* name) { return s_recorder ? s_recorder->Result(name) : 0; }
