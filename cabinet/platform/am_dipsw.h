// The main board's eight DIP switches and two LED lines, on general-purpose
// I/O pins of the bridge reached by port I/O at the port bases the platform
// library found when it opened.
#pragma once
#include <cstdint>

struct AM_DIPSW_CONTEXT {
    int32_t opened;
    uint32_t saved[3];  // the claimed ports' values at opening
};
extern AM_DIPSW_CONTEXT amDipswContext;

// 0, or -1 when the platform library has not read the bridge configuration.
int amDipswInit();
// Gives the pins back; 0, or -1 when not opened.
int amDipswExit();
// Bit k of the byte is 1 when switch k+1 is on: 0, -2 without an output, -1
// when not opened.
int amDipswGetData(uint8_t* out);
// Bit 0 lights LED 1, bit 1 LED 2: 0, or -1 when not opened.
int amDipswSetLed(uint32_t bits);
