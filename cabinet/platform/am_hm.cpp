/*
 * Turns public channel numbers 0 to 11 into sensor file names, and the integers in those files
 * into readings. Each reader checks its own channel range, then goes through _amHmRead to
 * readSensorInt, which opens and closes the file on every call, so no state is kept.
 */
#include "cabinet/platform/am_hm.h"

#include <cstdio>

#include "varenholt/hwmon/vh_hwmon.h"

int amHmInit() { return 0; }

void amHmExit() {}

int readSensorInt(const char* path, int32_t* out)
{
    if (!path || !out)
        return AM_HM_ERR_READ;
    FILE* f = vhHwmonOpen(path, "r");
    if (!f)
        return AM_HM_ERR_READ;
    char line[64];
    int ok = fgets(line, sizeof line, f) != nullptr;
    fclose(f);
    int value = 0;
    // Text after the number is ignored, and out stays untouched on failure.
    if (!ok || sscanf(line, "%d", &value) != 1)
        return AM_HM_ERR_READ;
    *out = value;
    return 0;
}

// Reads file name<number> + "_input" of the monitor's folder.
static int _amHmRead(const char* name, int number, int32_t* value)
{
    char path[96];
    snprintf(path, sizeof path, AM_HM_DEVICE_DIR "%s%d_input", name, number);
    return readSensorInt(path, value);
}

int amHmReadVoltage(int channel, float* out)
{
    if (!out || channel < 0 || channel > 4)
        return AM_HM_ERR_ARGUMENT;
    int32_t millivolts;
    if (_amHmRead("in", channel, &millivolts) != 0)
        return AM_HM_ERR_READ;
    *out = (float)millivolts / 1000.0f;
    return 0;
}

int amHmReadFan(int channel, int32_t* out)
{
    if (!out || channel < 5 || channel > 8)
        return AM_HM_ERR_ARGUMENT;
    // The files count from 1: channel 5 reads fan1_input, channel 8 fan4_input.
    return _amHmRead("fan", channel - 4, out) != 0 ? AM_HM_ERR_READ : 0;
}

int amHmReadTemperature(int channel, float* out)
{
    if (!out || channel < 9 || channel > 11)
        return AM_HM_ERR_ARGUMENT;
    int32_t milli;
    // Channel 9 reads temp1_input; 45500 there gives 45.5.
    if (_amHmRead("temp", channel - 8, &milli) != 0)
        return AM_HM_ERR_READ;
    *out = (float)milli / 1000.0f;
    return 0;
}
