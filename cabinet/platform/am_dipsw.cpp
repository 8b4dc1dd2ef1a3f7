/*
 * Reads eight board switches as one byte and drives two LED lines through port registers found
 * from the bases in amLibContext. amDipswInit claims the pins by setting bits in three registers
 * and keeps the earlier values in amDipswContext, from which amDipswExit restores them. The opened
 * flag ties these together: reading, lighting and closing return -1 until amDipswInit has
 * succeeded.
 */
#include "cabinet/platform/am_dipsw.h"

#include <cstring>

#include "cabinet/platform/am_lib.h"
#include "varenholt/portio/vh_portio.h"

AM_DIPSW_CONTEXT amDipswContext;

// The three claimed ports: offset from their base and the pins claimed.
struct AmDipswPort {
    int secondBase;
    uint16_t offset;
    uint32_t mask;
};
// The first mask is the two LED lines (bits 19 and 20); 0xF9C is bits 2, 3, 4 and 7 to 11, the
// same set as s_switchBits, so the tables must change together.
static const AmDipswPort s_claimed[3] = {
    {0, 0x00, 0x00180000},
    {0, 0x30, 0x00000F9C},
    {1, 0x34, 0x00000F9C},
};

static const uint16_t AM_DIPSW_INPUT = 0x38;
static const uint16_t AM_DIPSW_LED = 0x0C;
static const uint32_t AM_DIPSW_LED1 = 0x00080000;
static const uint32_t AM_DIPSW_LED2 = 0x00100000;
// Port bits of switches 1 to 8.
static const int s_switchBits[8] = {2, 3, 4, 7, 8, 9, 10, 11};

static uint16_t _amDipswPort(const AmDipswPort& p)
{
    return (uint16_t)((p.secondBase ? amLibContext.portBase2 : amLibContext.portBase1) + p.offset);
}

int amDipswInit()
{
    memset(&amDipswContext, 0, sizeof amDipswContext);
    if (!amLibContext.initialised || !amLibContext.bridgeConfigRead)
        return -1;
    for (int i = 0; i < 3; i++) {
        uint16_t port = _amDipswPort(s_claimed[i]);
        uint32_t value = vhInl_p(port);
        amDipswContext.saved[i] = value;
        vhOutl_p(value | s_claimed[i].mask, port);
    }
    amDipswContext.opened = 1;
    return 0;
}

int amDipswExit()
{
    if (!amDipswContext.opened)
        return -1;
    for (int i = 0; i < 3; i++) {
        uint16_t port = _amDipswPort(s_claimed[i]);
        uint32_t mask = s_claimed[i].mask;
        // Reads the port afresh and restores only the claimed bits, so changes made to other pins
        // since amDipswInit survive.
        uint32_t value = vhInl_p(port);
        vhOutl_p((value & ~mask) | (amDipswContext.saved[i] & mask), port);
    }
    amDipswContext.opened = 0;
    return 0;
}

int amDipswGetData(uint8_t* out)
{
    if (!amDipswContext.opened)
        return -1;
    if (!out)
        return -2;
    uint32_t value = vhInl_p((uint16_t)(amLibContext.portBase1 + AM_DIPSW_INPUT));
    uint8_t byte = 0;
    for (int k = 0; k < 8; k++) {
        // The inputs are active low: a 0 on port bit 7 sets bit 3 of the byte, which is switch 4.
        if (!(value & (1u << s_switchBits[k])))
            byte |= (uint8_t)(1u << k);
    }
    *out = byte;
    return 0;
}

int amDipswSetLed(uint32_t bits)
{
    if (!amDipswContext.opened)
        return -1;
    uint16_t port = (uint16_t)(amLibContext.portBase1 + AM_DIPSW_LED);
    uint32_t value = vhInl_p(port);
    // The LED lines are active low.
    value = (bits & 1) ? value & ~AM_DIPSW_LED1 : value | AM_DIPSW_LED1;
    value = (bits & 2) ? value & ~AM_DIPSW_LED2 : value | AM_DIPSW_LED2;
    vhOutl_p(value, port);
    return 0;
}
