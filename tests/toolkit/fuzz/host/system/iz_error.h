// Fuzz-build stand-in for the framework's error print.
#pragma once

void IzErrorPrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
