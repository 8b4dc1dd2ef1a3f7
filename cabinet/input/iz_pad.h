// Pad service: one server that reads up to four Linux joysticks, maps their
// buttons and axes to logical pad keys through an optional assign text, and
// clients (one per port) that turn the keys into current, pressed, released
// and repeat words and regularised analog values once per frame.
#pragma once

#include <cstdint>

#include "cabinet/input/iz_input_client.h"
#include "system/iz_base.h"

class MlHslRoot;
class IzKeybd;

constexpr uint32_t IZ_TYPE_TAG_PADS = IzMakeTypeTag('P', 'A', 'D', 'S');
constexpr uint32_t IZ_TYPE_TAG_PADC = IzMakeTypeTag('P', 'A', 'D', 'C');

constexpr int IZ_PAD_PORT_NUM = 4;
constexpr int IZ_PAD_ANALOG_NUM = 15;
constexpr int IZ_PAD_SLOT_NUM = 76;
constexpr int IZ_PAD_SLOT_HAT = 75;
constexpr int IZ_JS_MAX_AXES = 16;
constexpr int IZ_JS_MAX_BUTTONS = 32;

// Low-word pad keys of the 64-bit key words.
enum : uint64_t {
    IZ_PAD_UP = 0x1,
    IZ_PAD_DOWN = 0x2,
    IZ_PAD_LEFT = 0x4,
    IZ_PAD_RIGHT = 0x8,
    IZ_PAD_A = 0x10,
    IZ_PAD_B = 0x20,
    IZ_PAD_C = 0x40,
    IZ_PAD_X = 0x80,
    IZ_PAD_Y = 0x100,
    IZ_PAD_Z = 0x200,
    IZ_PAD_L = 0x400,
    IZ_PAD_R = 0x800,
    IZ_PAD_START = 0x1000,
    IZ_PAD_SELECT = 0x2000,
    IZ_PAD_L2 = 0x100ull << 32,
    IZ_PAD_R2 = 0x200ull << 32,
    // Virtual keys formed by the virtual-key table.
    IZ_PAD_VK_BX = 1u << 24,
    IZ_PAD_VK_AY = 1u << 25,
    IZ_PAD_VK_L = 1u << 26,
    IZ_PAD_VK_R = 1u << 27,
    IZ_PAD_VK_UP = 1u << 28,
    IZ_PAD_VK_DOWN = 1u << 29,
    IZ_PAD_VK_LEFT = 1u << 30,
    IZ_PAD_VK_RIGHT = 1u << 31,
};

// Port flag bits.
enum : uint8_t {
    IZ_PAD_PORT_FLAG_CHANGED = 0x20,  // the next client frame has no edges
    IZ_PAD_PORT_FLAG_ACTIVE = 0x40,
};

// One row of a virtual-key table; a row with both masks 0 ends the table.
struct IzPadVkConfig {
    uint32_t maskLow;
    uint32_t maskHigh;
    uint32_t addLow;
    uint32_t addHigh;
};

// One row of a keyboard map; {0, 0} ends the map.
struct IzPadKeybdMap {
    uint32_t code;  // X key code
    uint32_t keys;  // low pad-key bits
};

struct IzPadRegularize {
    int16_t rawMin;
    int16_t rawMax;
    float outMin;
    float outMax;
};

struct _izPadAnalogStatus {
    int16_t centre;
    int32_t deadZone;
    int32_t hysteresis;
    int32_t threshold;
    uint64_t bitsAbove;  // added while the held value is at least threshold above the centre
    uint64_t bitsBelow;  // added while it is at least threshold below
    int32_t raw;
    int32_t held;
    float rawF;
    float heldF;
};

extern const IzPadVkConfig _vk_cfg_init[];
extern const IzPadKeybdMap _kb_cfg_init[];
extern const IzPadRegularize _izPadRegularizeTable[IZ_PAD_ANALOG_NUM];

// One joystick and its logical keys.
class IzPadPort {
public:
    IzPadPort();
    ~IzPadPort();

    // Opens the port's joystick device read-only and non-blocking; the port
    // counts as present when it opened with at most IZ_JS_MAX_AXES axes.
    void Open(int port);
    void Close();
    // One frame of the port's state machine; 0 when the state is unknown.
    int _process();
    // Reads the pending joystick events into the button bits and axis values.
    void _readEvents();
    // Forms the key word and analog values from the logical slots.
    void _formKeys();

    int32_t m_port;
    uint8_t m_flag;
    int32_t m_state;
    uint64_t m_key;
    int16_t m_analog[IZ_PAD_ANALOG_NUM];
    int32_t m_supportLevel;
    int32_t m_defaultAfterScan;
    int32_t m_defaultSupportRequireLevel;
    uint8_t m_analogSupport[IZ_PAD_ANALOG_NUM];
    uint64_t m_supportKey;           // working mask of supported keys
    uint64_t m_supportKeyPublished;  // the mask clients see
    uint8_t m_analogSupportPublished[IZ_PAD_ANALOG_NUM];
    int32_t m_present;
    int32_t m_fd;
    int32_t m_numAxes;
    int32_t m_numButtons;
    uint32_t m_buttons;  // one bit per button
    float m_axis[IZ_JS_MAX_AXES];
    int32_t m_slot[IZ_PAD_SLOT_NUM];

private:
    uint8_t m_pending[8];  // part of an event read so far
    int32_t m_pendingSize;
};

class IzPad;

class IzPadServer : public IzBase {
public:
    IzPadServer();
    // Closes the joysticks, drops the assign tree and detaches live clients.
    ~IzPadServer() override;

    int Execute();
    // Parses text into the assign tree; 0 (nothing kept) when it does not parse.
    int AssignKey(const char* text);
    void UnassignKey();
    // Writes the logical slots from the assign tree; 0 after a syntax error.
    int _applyAssign();

    IzPadPort* GetPort(int port) { return (port >= 0 && port < IZ_PAD_PORT_NUM) ? &m_port[port] : nullptr; }

    IzPadPort m_port[IZ_PAD_PORT_NUM];
    int32_t m_portNum;
    int32_t m_state;
    char* m_assignText;
    MlHslRoot* m_assignTree;
    IzInputClientList m_clients;
    int32_t m_doConfigureInput;
};

class IzPad : public IzInputClient {
public:
    explicit IzPad(int port);
    ~IzPad() override;

    virtual int Process();
    virtual uint64_t ReadKey();
    virtual int ReadAnalogKey(int channel);

    // Stores mode | 0x80.
    void SetMode(int mode);
    // Adds the keys of a keyboard map (null: _kb_cfg_init) through a keyboard client.
    void SetPadKeybdMap(const IzPadKeybdMap* map);
    int GetSupportLevel() const;
    int CheckSupport(uint64_t bits) const;
    int CheckSupportAnalog(int channel) const;
    int GetActive() const;
    bool IsInvalid() const { return TestStatus(IZ_STATUS_ERROR); }

    struct RepeatTimer {
        float time;      // accumulated while keys are held
        float lastStep;
        float timeStep;  // added per frame
        float delay;
        float interval;
    };

    int32_t m_portNumber;
    IzPadServer* m_server;
    RepeatTimer m_repeat;
    int32_t m_afterScan;
    int32_t m_supportRequireLevel;
    int32_t m_mode;
    int32_t m_enabled;
    int32_t m_forced;
    uint64_t m_current;
    uint64_t m_pressed;
    uint64_t m_released;
    uint64_t m_repeatKey;
    uint64_t m_previous;
    _izPadAnalogStatus m_analog[IZ_PAD_ANALOG_NUM];
    int16_t m_initialAnalog[IZ_PAD_ANALOG_NUM];
    uint8_t m_moved[IZ_PAD_ANALOG_NUM];
    const IzPadVkConfig* m_vkConfig;
    IzKeybd* m_keybd;
    const IzPadKeybdMap* m_keybdMap;

private:
    IzPadPort* _port() const;
};

int IzPadServerInitLibrary();
int IzPadServerInit();
int IzPadServerExecute();
int IzPadServerFinish();
int IzPadServerFinishLibrary();
IzPadServer* IzPadServerGetCurrent();
int IzPadServerAssignKey(const char* text);
int IzPadServerUnassignKey();
int IzPadSetDefaultAfterScan(int port, int value);
int IzPadGetDefaultAfterScan(int port);
int IzPadSetDefaultSupportRequireLevel(int port, int level);
int IzPadGetDefaultSupportRequireLevel(int port);
void _IzPadSetWindowHandle(unsigned long window);
unsigned long _IzPadGetWindowHandle();
int _IzPadSetDoConfigureInput();
int _IzPadResetDoConfigureInput();
int _IzPadGetDoConfigureInput();
int _IzPadGetDeviceType(int port);
// The joystick device of port n is prefix followed by n; "/dev/input/js"
// unless a test points it elsewhere. Null restores the default.
void _IzPadSetDevicePrefix(const char* prefix);
