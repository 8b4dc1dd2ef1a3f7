// The hardware monitor: voltages, fan speeds and temperatures read from the
// monitor chip's sensor files, one decimal integer per file.
#pragma once
#include <cstdint>

#define AM_HM_DEVICE_DIR "/sys/bus/i2c/devices/0-002e/"

// Results.
enum {
    AM_HM_ERR_ARGUMENT = -2,  // no output, or a channel of another kind
    AM_HM_ERR_READ = -3,      // the file is missing or holds no integer
};

// 0; there is nothing to open.
int amHmInit();
void amHmExit();
// Channels 0 to 4, volts.
int amHmReadVoltage(int channel, float* out);
// Channels 5 to 8, revolutions per minute.
int amHmReadFan(int channel, int32_t* out);
// Channels 9 to 11, degrees Celsius.
int amHmReadTemperature(int channel, float* out);
// Scans one decimal integer from the first line (at most 63 characters) of
// a sensor file: 0, or -3.
int readSensorInt(const char* path, int32_t* out);
