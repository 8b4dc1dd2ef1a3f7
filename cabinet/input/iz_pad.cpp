/*
 * Polls Linux joystick devices without blocking and turns their buttons and axes into per-port key
 * words and analog channels, from which clients derive edges and key repeat. One process-wide
 * server must be created before any client. Its first Execute opens the devices. Each frame then
 * writes the logical slots from the assign tree, lets every port read its events and form its key
 * word from the slots, and lastly runs the linked clients, which read the finished port state.
 * Ports and clients share the slot numbers, key bits and analog channel order set by the tables at
 * the top.
 */
#include "cabinet/input/iz_pad.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cabinet/input/iz_keybd.h"
#include "graphics/kf_varn/kf_math.h"
#include "system/iz_error.h"
#include "system/iz_heap.h"
#include "toolkit/hsl/ml_hsl_parser.h"

// A row fires when any bit of either mask is set. The direction rows join a digital key with the
// analog bits from ANALOG_DEFAULTS: high mask 0x1011 is the "above" bit of channels 0, 2 and 13,
// so IZ_PAD_UP or any of those three channels gives bit 28. IzPad::Process stops at the all-zero
// row, so it must stay last.
const IzPadVkConfig _vk_cfg_init[] = {
    {0xA0, 0, 1u << 24, 0},
    {0x110, 0, 1u << 25, 0},
    {0x400, 0x500, 1u << 26, 0},
    {0x800, 0xA00, 1u << 27, 0},
    {0x1, 0x1011, 1u << 28, 0},
    {0x2, 0x2022, 1u << 29, 0},
    {0x4, 0x4044, 1u << 30, 0},
    {0x8, 0x8088, 1u << 31, 0},
    {0, 0, 0, 0},
};

// Used when SetPadKeybdMap gets null. While key code 38 is down, for example, 0x10 (IZ_PAD_A) is
// added to the client's word. The {0, 0} row ends the scan.
const IzPadKeybdMap _kb_cfg_init[] = {
    {38, 0x10}, {56, 0x20}, {54, 0x40}, {53, 0x80}, {29, 0x100}, {52, 0x200}, {46, 0x400}, {27, 0x800},
    {98, 0x1}, {104, 0x2}, {100, 0x4}, {102, 0x8}, {36, 0x1000}, {22, 0x2000}, {0, 0},
};

// One linear range per analog channel, indexed like m_analog. rawMin and rawMax must differ,
// because _izPadRegularize divides by their difference.
const IzPadRegularize _izPadRegularizeTable[IZ_PAD_ANALOG_NUM] = {
    {-128, 127, -1.0f, 1.0f}, {-128, 127, -1.0f, 1.0f}, {-128, 127, -1.0f, 1.0f}, {-128, 127, -1.0f, 1.0f},
    {-128, 127, -1.0f, 1.0f}, {-128, 127, -1.0f, 1.0f}, {-128, 127, -1.0f, 1.0f}, {-128, 127, -1.0f, 1.0f},
    {-128, 127, -1.0f, 1.0f}, {-128, 127, -1.0f, 1.0f}, {-128, 127, -1.0f, 1.0f}, {-128, 127, -1.0f, 1.0f},
    {0, 127, 0.0f, 1.0f},     {-128, 127, -1.0f, 1.0f}, {-128, 127, -1.0f, 1.0f},
};

namespace {

// Owned by IzPadServerInit and IzPadServerFinish. A client copies it once, in its constructor.
IzPadServer* _iz_pad_server = nullptr;
unsigned long _iz_pad_window = 0;

const char DEFAULT_DEVICE_PREFIX[] = "/dev/input/js";
char _iz_pad_device_prefix[256] = "/dev/input/js";

// The cast comes before the shift because shifting a 32-bit value by 32 is undefined.
constexpr uint64_t HIGH(uint32_t bits) { return uint64_t(bits) << 32; }

// The supported keys of a port once it is set up.
constexpr uint64_t PORT_SUPPORTED_KEYS = 0x3FFF | HIGH(0x300);

// Logical slots that give a digital key, with their assign names.
struct SlotKey {
    const char* name;
    int slot;
    uint64_t key;
};

// Read in two directions: _applyAssign finds the slot by name, and _formKeys turns a non-zero slot
// into its key bit. A new row needs a slot below IZ_PAD_SLOT_NUM that no other row or analog
// channel uses.
const SlotKey SLOT_KEYS[] = {
    {"IZ_PAD_UP", 1, IZ_PAD_UP},       {"IZ_PAD_DOWN", 2, IZ_PAD_DOWN},     {"IZ_PAD_LEFT", 3, IZ_PAD_LEFT},
    {"IZ_PAD_RIGHT", 4, IZ_PAD_RIGHT}, {"IZ_PAD_A", 5, IZ_PAD_A},           {"IZ_PAD_B", 6, IZ_PAD_B},
    {"IZ_PAD_C", 7, IZ_PAD_C},         {"IZ_PAD_X", 8, IZ_PAD_X},           {"IZ_PAD_Y", 9, IZ_PAD_Y},
    {"IZ_PAD_Z", 10, IZ_PAD_Z},        {"IZ_PAD_L", 11, IZ_PAD_L},          {"IZ_PAD_R", 12, IZ_PAD_R},
    {"IZ_PAD_START", 13, IZ_PAD_START}, {"IZ_PAD_SELECT", 14, IZ_PAD_SELECT}, {"IZ_PAD_L2", 41, IZ_PAD_L2},
    {"IZ_PAD_R2", 42, IZ_PAD_R2},
};

// Analog keys of the assign file and their slots.
struct SlotAnalog {
    const char* name;
    int slot;
};

// These four slots become analog channels 0 to 3 in _formKeys, where the two Y slots are negated.
const SlotAnalog SLOT_ANALOGS[] = {
    {"IZ_PAD_AKEY_Y1", 65},
    {"IZ_PAD_AKEY_X1", 66},
    {"IZ_PAD_AKEY_Y2", 67},
    {"IZ_PAD_AKEY_X2", 68},
};

const char ASSIGN_PORT_PREFIX[] = "ASSIGN_PORT_";

struct AnalogDefault {
    int32_t deadZone;
    int32_t threshold;
    uint64_t above;
    uint64_t below;
};

// Indexed by analog channel. "above" and "below" are the high-word bits added once the held value
// is at least the threshold away from the centre. Channels 4 to 12 have no bits, so they give
// analog values but no keys.
const AnalogDefault ANALOG_DEFAULTS[IZ_PAD_ANALOG_NUM] = {
    {16, 64, HIGH(0x1), HIGH(0x2)},       {16, 64, HIGH(0x8), HIGH(0x4)},  {16, 64, HIGH(0x10), HIGH(0x20)},
    {16, 64, HIGH(0x80), HIGH(0x40)},     {0, 128, 0, 0},                  {0, 128, 0, 0},
    {0, 128, 0, 0},                       {0, 128, 0, 0},                  {0, 128, 0, 0},
    {0, 128, 0, 0},                       {0, 128, 0, 0},                  {0, 128, 0, 0},
    {0, 64, 0, 0},                        {16, 64, HIGH(0x1000), HIGH(0x2000)}, {16, 64, HIGH(0x8000), HIGH(0x4000)},
};

// Tables end on a terminating row; a damaged one is not walked past this.
const int TABLE_ROW_LIMIT = 256;

// Prints an error and returns null when there is no server, so callers must test the result.
IzPadServer* _izPadServerRequire() {
    if (_iz_pad_server == nullptr) {
        IzErrorPrint("pad server does not exist.");
    }
    return _iz_pad_server;
}

// Slots are 32 bits wide and channels 16, so values are limited here before they are narrowed.
int16_t _izPadClamp16(int32_t value) {
    if (value > 32767) {
        return 32767;
    }
    if (value < -32768) {
        return -32768;
    }
    return int16_t(value);
}

float _izPadRegularize(int channel, int32_t value) {
    // The range -128 to 127 is not symmetric, so the formula would give about 0.004 for a centred
    // 0. Returning early keeps the centre at exactly 0.0, while -128 still gives -1.0 and 127
    // gives 1.0.
    if (value == 0) {
        return 0.0f;
    }
    const IzPadRegularize& r = _izPadRegularizeTable[channel];
    return r.outMin + (r.outMax - r.outMin) * float(value - r.rawMin) / float(r.rawMax - r.rawMin);
}

// The slot of an analog assignment: the axis value mapped to -128..127 by
// the lower branch (lo to mid) or the upper one (mid to hi).
int32_t _izPadAnalogSlot(float value, int32_t lo, int32_t mid, int32_t hi) {
    double v = value;
    double result;
    // Comparing lo with mid first lets an axis run either way. With lo -32767, mid 0 and hi 32767,
    // a value of -16384 gives -64. With lo 32767 and hi -32767, a value of 32767 gives -128. When
    // lo equals mid this branch is never taken, so it cannot divide by zero.
    if ((mid > lo && v < mid) || (lo > mid && v > mid)) {
        result = (v - mid) * -128.0 / double(lo - mid);
    } else {
        result = (hi == mid) ? 0.0 : (v - mid) * 127.0 / double(hi - mid);
    }
    // An axis may go past the assigned ends: with mid 0 and hi 20000, a value of 30000 works out
    // to 190.5 and is held at 127.
    if (result < -128.0) {
        return -128;
    }
    if (result > 127.0) {
        return 127;
    }
    return int32_t(result);
}

// Each check in _applyAssign has its own code: 0 too many ports, 1 entry not a symbol, 2 port
// name, 3 KIND, 4 key name, 7 comparison sign, and 5, 6 and 8 the argument count of a button, an
// axis used as a key and an analog key.
void _izPadSyntaxError(int code) { IzErrorPrint("IzPadServer: assign file syntax-error[%d]", code); }

}  // namespace

IzPadPort::IzPadPort()
    : m_port(0),
      m_flag(0),
      m_state(0),
      m_key(0),
      m_analog{},
      m_supportLevel(1),
      m_defaultAfterScan(1),
      m_defaultSupportRequireLevel(1),
      m_analogSupport{},
      m_supportKey(0),
      m_supportKeyPublished(0),
      m_analogSupportPublished{},
      m_present(0),
      m_fd(-1),
      m_numAxes(2),
      m_numButtons(IZ_JS_MAX_BUTTONS),
      m_buttons(0),
      m_axis{},
      m_slot{},
      m_pending{},
      m_pendingSize(0) {
    // -1 means the hat is not pushed. The zero given to the other slots would be angle 0 here,
    // which _formKeys turns into a direction.
    m_slot[IZ_PAD_SLOT_HAT] = -1;
}

IzPadPort::~IzPadPort() { Close(); }

// May be called repeatedly: Open and the destructor both use it, and m_fd is -1 once closed.
// Dropping the pending bytes keeps half an event from the old device from being joined to data
// from the next one.
void IzPadPort::Close() {
    if (m_fd >= 0) {
        close(m_fd);
    }
    m_fd = -1;
    m_present = 0;
    m_pendingSize = 0;
}

void IzPadPort::Open(int port) {
    Close();
    m_port = port;
    m_numAxes = 2;
    m_numButtons = IZ_JS_MAX_BUTTONS;
    // State from an earlier device must not show through on the new one. This runs before the
    // open, so a port whose device is missing also reads as idle.
    std::memset(m_axis, 0, sizeof(m_axis));
    m_buttons = 0;
    // The 16 extra bytes hold any int in decimal (at most 11 characters) and the terminator after
    // the longest prefix.
    char name[sizeof(_iz_pad_device_prefix) + 16];
    std::snprintf(name, sizeof(name), "%s%d", _iz_pad_device_prefix, port);
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    uint8_t axes = 0;
    // If either query fails, the defaults set above stay: 2 axes and IZ_JS_MAX_BUTTONS buttons.
    if (ioctl(fd, JSIOCGAXES, &axes) == 0) {
        m_numAxes = axes;
    }
    uint8_t buttons = 0;
    if (ioctl(fd, JSIOCGBUTTONS, &buttons) == 0) {
        m_numButtons = buttons;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // A device with too many axes is refused as a whole. Extra buttons are accepted, and
    // _readEvents drops events numbered beyond the button mask.
    if (m_numAxes > IZ_JS_MAX_AXES) {
        IzErrorPrint("pad init error(num_axes(%d) > IZ_JS_MAX_AXES(%d))", int(m_numAxes), IZ_JS_MAX_AXES);
        close(fd);
        return;
    }
    // Stored once every check has passed. Until then the descriptor is local and the error path
    // has to close it.
    m_fd = fd;
    m_present = 1;
}

// Drains the device until a read returns nothing more, keeping a trailing partial event for the
// next read. If the first read returns 20 bytes, two 8-byte events are handled and 4 bytes move to
// m_pending, and the next read continues at buffer + 4.
void IzPadPort::_readEvents() {
    static_assert(sizeof(js_event) == 8, "joystick events are 8 bytes");
    uint8_t buffer[8 * 64];
    for (;;) {
        std::memcpy(buffer, m_pending, size_t(m_pendingSize));
        ssize_t got = read(m_fd, buffer + m_pendingSize, sizeof(buffer) - size_t(m_pendingSize));
        // A signal interrupted the read. m_pending is unchanged, so the loop can start over.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // On a non-blocking device this is the normal way out: an empty queue makes read fail with
        // EAGAIN.
        if (got <= 0) {
            return;
        }
        size_t total = size_t(m_pendingSize) + size_t(got);
        size_t whole = total - total % sizeof(js_event);
        for (size_t at = 0; at < whole; at += sizeof(js_event)) {
            js_event event;
            std::memcpy(&event, buffer + at, sizeof(event));
            // After an open the driver reports the current state as events carrying the
            // JS_EVENT_INIT flag. Masking it off loads that state through the same path as later
            // changes.
            uint8_t type = event.type & uint8_t(~JS_EVENT_INIT);
            // The limit also keeps the shift below the 32 bits of m_buttons.
            if (type == JS_EVENT_BUTTON && event.number < IZ_JS_MAX_BUTTONS) {
                if (event.value) {
                    m_buttons |= 1u << event.number;
                } else {
                    m_buttons &= ~(1u << event.number);
                }
            } else if (type == JS_EVENT_AXIS && event.number < IZ_JS_MAX_AXES) {
                // Kept in the driver's raw units, so the thresholds and ranges in the assign text
                // are in those units too.
                m_axis[event.number] = float(event.value);
            }
        }
        m_pendingSize = int32_t(total - whole);
        std::memcpy(m_pending, buffer + whole, size_t(m_pendingSize));
    }
}

// Rebuilds the whole key word and all 15 analog channels from m_slot on every call, so nothing
// carries over except the slots themselves.
void IzPadPort::_formKeys() {
    uint64_t key = 0;
    for (const SlotKey& row : SLOT_KEYS) {
        if (m_slot[row.slot]) {
            key |= row.key;
        }
    }
    // The Y slots change sign so that a positive channel means up: the "above" bit of channels 0
    // and 2 feeds the same virtual key as IZ_PAD_UP.
    m_analog[0] = _izPadClamp16(-m_slot[65]);
    m_analog[1] = _izPadClamp16(m_slot[66]);
    m_analog[2] = _izPadClamp16(-m_slot[67]);
    m_analog[3] = _izPadClamp16(m_slot[68]);
    for (int i = 0; i < 4; ++i) {
        m_analog[4 + i] = _izPadClamp16(m_slot[69 + i]);
    }
    // Slots 73 and 74 each fill two channels with opposite signs.
    m_analog[8] = _izPadClamp16(m_slot[73]);
    m_analog[9] = _izPadClamp16(-m_slot[73]);
    m_analog[10] = _izPadClamp16(m_slot[74]);
    m_analog[11] = _izPadClamp16(-m_slot[74]);
    int32_t hat = m_slot[IZ_PAD_SLOT_HAT];
    if (hat == -1) {
        m_analog[12] = m_analog[13] = m_analog[14] = 0;
    } else {
        // The hat is in hundredths of a degree, and 10430.378 is 65536 / (2 * pi), so a full turn
        // is 65536 units: 9000 becomes about 16384. From half a turn on, the value no longer fits
        // the signed 16-bit channel and reads negative.
        int angle = int(float(hat) / 100.0f * (float(M_PI) / 180.0f) * 10430.378f);
        int cosine = int(127.0f * KfCos(angle));
        int sine = int(127.0f * KfSin(angle));
        m_analog[12] = int16_t(angle);
        m_analog[13] = int16_t(cosine);
        m_analog[14] = int16_t(sine);
        // Angle 0 is up and a quarter turn is right. Sine and cosine were cut to whole numbers, so
        // a component smaller than 1/127 counts as 0 and adds no key. Diagonals set two keys.
        if (sine > 0) {
            key |= IZ_PAD_RIGHT;
        } else if (sine < 0) {
            key |= IZ_PAD_LEFT;
        }
        if (cosine > 0) {
            key |= IZ_PAD_UP;
        } else if (cosine < 0) {
            key |= IZ_PAD_DOWN;
        }
    }
    m_key = key;
}

// State 0 falls through the whole chain in one call: clear, set the supported keys, publish them,
// then run the frame. Later calls enter at 1001. An unknown state becomes -1, which is unknown as
// well, so the port goes on returning 0.
int IzPadPort::_process() {
    switch (m_state) {
    case 0:
    case 1002:
    case 1003:
        m_flag &= uint8_t(~IZ_PAD_PORT_FLAG_ACTIVE);
        m_key = 0;
        m_supportKey = 0;
        m_supportKeyPublished = 0;
        std::memset(m_analogSupport, 0, sizeof(m_analogSupport));
        std::memset(m_analogSupportPublished, 0, sizeof(m_analogSupportPublished));
        m_supportLevel = 0;
        [[fallthrough]];
    case 500:
        // The mask holds the fourteen low pad keys plus IZ_PAD_L2 and IZ_PAD_R2. It goes to the
        // working copy first, and clients see it once the next step publishes it.
        m_supportKey = PORT_SUPPORTED_KEYS;
        std::memset(m_analogSupport, 1, sizeof(m_analogSupport));
        m_supportLevel = 1;
        [[fallthrough]];
    case 501:
    case 1000:
        // CHANGED tells the client's next Process to take the new state without reporting edges.
        m_flag |= IZ_PAD_PORT_FLAG_ACTIVE | IZ_PAD_PORT_FLAG_CHANGED;
        m_supportKeyPublished = m_supportKey;
        std::memcpy(m_analogSupportPublished, m_analogSupport, sizeof(m_analogSupport));
        m_state = 1001;
        [[fallthrough]];
    case 1001:
        // Without a device just the reading is skipped. The keys are still formed from the slots.
        if ((m_flag & IZ_PAD_PORT_FLAG_ACTIVE) && m_present) {
            _readEvents();
        }
        _formKeys();
        return 1;
    default:
        m_state = -1;
        return 0;
    }
}

IzPadServer::IzPadServer()
    : m_portNum(IZ_PAD_PORT_NUM),
      m_state(0),
      m_assignText(nullptr),
      m_assignTree(nullptr),
      m_doConfigureInput(0) {
    SetTypeTag(IZ_TYPE_TAG_PADS);
    for (int i = 0; i < IZ_PAD_PORT_NUM; ++i) {
        m_port[i].m_port = i;
    }
}

IzPadServer::~IzPadServer() {
    UnassignKey();
    // A client may outlive the server. Clearing m_server stops its destructor from unlinking from
    // a list that is gone and makes its Process return 0.
    while (IzInputClient* client = m_clients.PopFront()) {
        static_cast<IzPad*>(client)->m_server = nullptr;
    }
    WriteDeadTag();
}

// The new tree and the text copy are both made before UnassignKey drops the old ones, so any
// failure leaves the earlier assignment in force.
int IzPadServer::AssignKey(const char* text) {
    if (text == nullptr) {
        IzErrorPrint("IzPadServer: no assign text.");
        return 0;
    }
    MlHslParser parser;
    MlHslRoot* tree = parser.CreateTreeFromText(text);
    if (tree == nullptr) {
        return 0;
    }
    size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(IzHeapAlloc(unsigned(size), 0));
    if (copy == nullptr) {
        tree->DestroyTree();
        return 0;
    }
    std::memcpy(copy, text, size);
    UnassignKey();
    m_assignText = copy;
    m_assignTree = tree;
    return 1;
}

void IzPadServer::UnassignKey() {
    if (m_assignTree) {
        m_assignTree->DestroyTree();
        m_assignTree = nullptr;
    }
    if (m_assignText) {
        IzHeapFree(m_assignText, 0);
        m_assignText = nullptr;
    }
}

// Walks the first child of the root: one entry per port, each holding assignments with a KIND
// property and arguments. Slots are written during the walk, so those set before a syntax error
// keep their new values and the rest keep their old ones. No tree counts as success.
int IzPadServer::_applyAssign() {
    MlHslTree* top = m_assignTree ? m_assignTree->GetChildTree(0) : nullptr;
    if (top == nullptr) {
        return 1;
    }
    int entries = top->GetChildSize();
    if (entries > IZ_PAD_PORT_NUM) {
        _izPadSyntaxError(0);
        return 0;
    }
    for (MlHslTree* entry = top->GetChildTree(0); entry; entry = entry->GetNextTree()) {
        if (entry->GetType() != ML_HSL_TREE_TYPE_SYMBOL) {
            _izPadSyntaxError(1);
            return 0;
        }
        const char* name = entry->GetName();
        const size_t prefix = sizeof(ASSIGN_PORT_PREFIX) - 1;
        // Accepts the prefix plus one letter from A to D. The tests run left to right and stop at
        // the first failure, so no character past the terminator is read. ASSIGN_PORT_B selects
        // m_port[1].
        if (std::strncmp(name, ASSIGN_PORT_PREFIX, prefix) != 0 || name[prefix] < 'A' ||
            name[prefix] > 'D' || name[prefix + 1] != '\0') {
            _izPadSyntaxError(2);
            return 0;
        }
        IzPadPort& port = m_port[name[prefix] - 'A'];
        for (MlHslTree* assign = entry->GetChildTree(0); assign; assign = assign->GetNextTree()) {
            const char* kind = assign->GetProperty("KIND").GetText().GetText();
            bool button = std::strcmp(kind, "Btn") == 0;
            if (!button && std::strcmp(kind, "Axe") != 0) {
                _izPadSyntaxError(3);
                return 0;
            }
            const char* keyName = assign->GetName();
            int slot = -1;
            bool analog = false;
            for (const SlotKey& row : SLOT_KEYS) {
                if (std::strcmp(keyName, row.name) == 0) {
                    slot = row.slot;
                }
            }
            for (const SlotAnalog& row : SLOT_ANALOGS) {
                if (std::strcmp(keyName, row.name) == 0) {
                    slot = row.slot;
                    analog = true;
                }
            }
            if (slot < 0) {
                _izPadSyntaxError(4);
                return 0;
            }
            int arguments = assign->GetChildSize();
            if (analog) {
                // A button cannot drive an analog key, so the line is skipped without an error and
                // before its arguments are counted.
                if (button) {
                    continue;
                }
                if (arguments != 4) {
                    _izPadSyntaxError(8);
                    return 0;
                }
                // The arguments are the axis number and the raw values that map to -128, 0 and
                // 127.
                int axis = assign->GetChildTree(0)->GetData().GetS32();
                int32_t lo = assign->GetChildTree(1)->GetData().GetS32();
                int32_t mid = assign->GetChildTree(2)->GetData().GetS32();
                int32_t hi = assign->GetChildTree(3)->GetData().GetS32();
                // An axis number out of range reads as 0.0, which is still mapped against lo, mid
                // and hi.
                float value = (axis >= 0 && axis < IZ_JS_MAX_AXES) ? port.m_axis[axis] : 0.0f;
                port.m_slot[slot] = _izPadAnalogSlot(value, lo, mid, hi);
            } else if (button) {
                if (arguments != 1) {
                    _izPadSyntaxError(5);
                    return 0;
                }
                int number = assign->GetChildTree(0)->GetData().GetS32();
                // The range test comes first because shifting by a negative or too large count is
                // undefined.
                bool down = number >= 0 && number < IZ_JS_MAX_BUTTONS && (port.m_buttons >> number & 1u);
                // _formKeys tests key slots for non-zero, so the size of the 128 does not matter
                // there.
                port.m_slot[slot] = down ? 128 : 0;
            } else {
                if (arguments != 3) {
                    _izPadSyntaxError(6);
                    return 0;
                }
                int axis = assign->GetChildTree(0)->GetData().GetS32();
                const char* compare = assign->GetChildTree(1)->GetName();
                float threshold = assign->GetChildTree(2)->GetData().GetF32();
                bool above = std::strcmp(compare, ">") == 0;
                if (!above && std::strcmp(compare, "<") != 0) {
                    _izPadSyntaxError(7);
                    return 0;
                }
                float value = (axis >= 0 && axis < IZ_JS_MAX_AXES) ? port.m_axis[axis] : 0.0f;
                // Both comparisons are strict: with ">" and 16000, a value of 20000 turns the key
                // on and exactly 16000 does not.
                bool on = above ? value > threshold : value < threshold;
                port.m_slot[slot] = on ? 128 : 0;
            }
        }
    }
    return 1;
}

// The first call opens the ports and goes straight on to a full frame, so it already delivers
// input to the clients.
int IzPadServer::Execute() {
    switch (m_state) {
    case 0:
    case 500:
    case 501:
        for (int i = 0; i < IZ_PAD_PORT_NUM; ++i) {
            m_port[i].Open(i);
        }
        m_state = 1000;
        [[fallthrough]];
    case 1000: {
        // Slots must be written before _process forms keys from them. The events are read inside
        // _process, so this step sees the buttons and axes as the previous call left them.
        if (m_assignTree) {
            _applyAssign();
        }
        int result = 1;
        bool failed = false;
        // A failing port does not stop the loop; the others still get their frame. The client loop
        // below does the same.
        for (int i = 0; i < IZ_PAD_PORT_NUM; ++i) {
            if (!m_port[i]._process()) {
                failed = true;
            }
        }
        if (failed) {
            IzErrorPrint("pad port processing error.");
            result = 0;
        }
        failed = false;
        // Clients run after the ports because they read the key word and channels formed just
        // above.
        for (IzInputClient* client = m_clients.m_head; client; client = client->m_next) {
            if (!static_cast<IzPad*>(client)->Process()) {
                failed = true;
            }
        }
        if (failed) {
            IzErrorPrint("pad client processing error.");
            result = 0;
        }
        return result;
    }
    default:
        m_state = -1;
        return 1;
    }
}

IzPad::IzPad(int port)
    : m_portNumber(port),
      m_server(nullptr),
      m_repeat{0.0f, -1.0f, 1.0f, 26.0f, 4.0f},
      m_afterScan(1),
      m_supportRequireLevel(1),
      m_mode(0),
      m_enabled(1),
      m_forced(0),
      m_current(0),
      m_pressed(0),
      m_released(0),
      m_repeatKey(0),
      m_previous(0),
      m_analog{},
      m_initialAnalog{},
      m_moved{},
      m_vkConfig(_vk_cfg_init),
      m_keybd(nullptr),
      m_keybdMap(nullptr) {
    SetTypeTag(IZ_TYPE_TAG_PADC);
    for (int i = 0; i < IZ_PAD_ANALOG_NUM; ++i) {
        _izPadAnalogStatus& status = m_analog[i];
        status.deadZone = ANALOG_DEFAULTS[i].deadZone;
        status.hysteresis = 2;
        status.threshold = ANALOG_DEFAULTS[i].threshold;
        status.bitsAbove = ANALOG_DEFAULTS[i].above;
        status.bitsBelow = ANALOG_DEFAULTS[i].below;
    }
    // On either error the client stays unlinked with a null m_server and the error status, and its
    // query methods then return 0.
    if (port < 0 || port >= IZ_PAD_PORT_NUM) {
        IzErrorPrint("Illegal port number.");
        SetStatus(IZ_STATUS_ERROR);
        return;
    }
    if (_iz_pad_server == nullptr) {
        IzErrorPrint("Pad server does not exist.");
        SetStatus(IZ_STATUS_ERROR);
        return;
    }
    m_server = _iz_pad_server;
    m_server->m_clients.Link(this);
    IzPadPort* padPort = _port();
    m_supportRequireLevel = padPort->m_defaultSupportRequireLevel;
    m_afterScan = padPort->m_defaultAfterScan;
    // Remembers where each channel rests when the client is created. Process treats the channel as
    // centred until it leaves that value, so an axis resting at 40 gives no input before it moves.
    for (int i = 0; i < IZ_PAD_ANALOG_NUM; ++i) {
        m_initialAnalog[i] = padPort->m_analogSupportPublished[i] ? padPort->m_analog[i] : int16_t(0);
    }
    // Fills the key words and analog values at once. A virtual call made in a constructor runs
    // this class's own version, not an override.
    Process();
}

IzPad::~IzPad() {
    if (m_server) {
        m_server->m_clients.Unlink(this);
    }
    delete m_keybd;
    WriteDeadTag();
}

IzPadPort* IzPad::_port() const { return m_server ? m_server->GetPort(m_portNumber) : nullptr; }

uint64_t IzPad::ReadKey() {
    IzPadPort* port = _port();
    return (port && !IsInvalid()) ? port->m_key : 0;
}

int IzPad::ReadAnalogKey(int channel) {
    IzPadPort* port = _port();
    if (port == nullptr || IsInvalid() || channel < 0 || channel >= IZ_PAD_ANALOG_NUM) {
        return 0;
    }
    return port->m_analog[channel];
}

// Builds the frame in a fixed order: port keys, analog bits, keyboard keys, virtual keys, then
// edges and repeat. The edges need the complete word, so a new key source belongs before the
// comparison with m_previous.
int IzPad::Process() {
    IzPadPort* port = _port();
    if (IsInvalid() || port == nullptr) {
        return 0;
    }
    // An inactive client reads 0 from the port, so port keys held until then come out as released.
    // Keyboard keys are still added below.
    bool active = (m_supportRequireLevel <= port->m_supportLevel && m_enabled) || m_forced;
    m_previous = m_current;
    m_current = active ? ReadKey() : 0;

    uint64_t analogBits = 0;
    for (int i = 0; i < IZ_PAD_ANALOG_NUM; ++i) {
        _izPadAnalogStatus& status = m_analog[i];
        if (active && port->m_analogSupportPublished[i]) {
            int32_t value = ReadAnalogKey(i);
            // Once a channel has moved, m_moved stays set, and returning to the initial value then
            // counts as real input.
            if (!m_moved[i] && value == m_initialAnalog[i]) {
                status.raw = status.held = status.centre;
            } else {
                m_moved[i] = 1;
                status.raw = value;
                // The dead zone includes its edge: with 16, a value of 16 snaps to the centre and
                // 17 passes unchanged.
                if (std::abs(value - status.centre) <= status.deadZone) {
                    status.raw = status.held = value = status.centre;
                }
                // The held value follows when the difference is more than the hysteresis of 2.
                // With 64 held and a threshold of 64, a reading of 62 keeps the key on and 61
                // turns it off, so jitter at the threshold does not make it flicker.
                if (std::abs(value - status.held) > status.hysteresis) {
                    status.held = value;
                }
                int32_t d = status.held - status.centre;
                if (d > 0 && d >= status.threshold) {
                    analogBits |= status.bitsAbove;
                }
                if (d <= 0 && d <= -status.threshold) {
                    analogBits |= status.bitsBelow;
                }
            }
        } else {
            status.raw = status.held = status.centre;
        }
        status.rawF = _izPadRegularize(i, status.raw);
        status.heldF = _izPadRegularize(i, status.held);
    }

    // Merged before the virtual-key step, so keyboard keys form virtual keys as well.
    if (m_keybd && m_keybdMap) {
        for (int row = 0; row < TABLE_ROW_LIMIT; ++row) {
            const IzPadKeybdMap& entry = m_keybdMap[row];
            if (entry.code == 0 && entry.keys == 0) {
                break;
            }
            if (m_keybd->On(int(entry.code))) {
                m_current |= entry.keys;
            }
        }
    }

    uint64_t added = 0;
    if (m_vkConfig) {
        // Rows are tested against this copy and not against what earlier rows added, so virtual
        // keys do not chain and row order does not matter.
        uint64_t w = m_current | analogBits;
        uint32_t low = uint32_t(w);
        uint32_t high = uint32_t(w >> 32);
        for (int row = 0; row < TABLE_ROW_LIMIT; ++row) {
            const IzPadVkConfig& entry = m_vkConfig[row];
            if (entry.maskLow == 0 && entry.maskHigh == 0) {
                break;
            }
            if ((low & entry.maskLow) | (high & entry.maskHigh)) {
                added |= uint64_t(entry.addLow) | HIGH(entry.addHigh);
            }
        }
    }
    m_current |= analogBits | added;

    // The port has just been set up again. Making the previous word equal to the current one keeps
    // keys that are already down from being reported as new presses, now or in the next frame.
    if (port->m_flag & IZ_PAD_PORT_FLAG_CHANGED) {
        port->m_flag &= uint8_t(~IZ_PAD_PORT_FLAG_CHANGED);
        m_pressed = 0;
        m_released = 0;
        m_previous = m_current;
    } else {
        // With 0x3 before and 0x6 now, pressed is 0x4 and released is 0x1.
        m_pressed = m_current & ~m_previous;
        m_released = m_previous & ~m_current;
    }

    // A new press is reported in m_repeatKey at once and the timer does not advance in that frame.
    // With m_afterScan at 0 the press restarts the delay; otherwise the timer keeps its time until
    // every key is up.
    if (m_pressed) {
        m_repeatKey = m_pressed;
        if (m_afterScan == 0) {
            m_repeat.time = 0.0f;
            m_repeat.lastStep = -1.0f;
        }
    } else {
        m_repeatKey = 0;
        if (m_current == 0) {
            m_repeat.time = 0.0f;
            m_repeat.lastStep = -1.0f;
        } else {
            m_repeat.time += m_repeat.timeStep;
            // With delay 26, interval 4 and step 1, the first repeat comes at time 27, where the
            // step 0.25 has floor 0 against the starting -1. The next come at 30, 34 and 38, each
            // time the floor changes. A repeat reports all keys held, not just the last one
            // pressed.
            if (m_repeat.time > m_repeat.delay) {
                // Replaces a zero or negative interval, which would break the division.
                float interval = m_repeat.interval > 0.0f ? m_repeat.interval : 1.0f;
                float step = (m_repeat.time - m_repeat.delay) / interval;
                if (std::floor(step) != std::floor(m_repeat.lastStep)) {
                    m_repeatKey = m_current;
                    m_repeat.lastStep = step;
                }
            }
        }
    }
    return 1;
}

void IzPad::SetMode(int mode) { m_mode = mode | 0x80; }

void IzPad::SetPadKeybdMap(const IzPadKeybdMap* map) {
    if (IsInvalid()) {
        return;
    }
    if (m_keybd == nullptr) {
        m_keybd = new IzKeybd();
    }
    // Just the pointer is stored, so the caller's map must stay valid for as long as this client
    // uses it. The keyboard client made above is kept when the map changes.
    m_keybdMap = map ? map : _kb_cfg_init;
}

int IzPad::GetSupportLevel() const {
    IzPadPort* port = _port();
    return (port && !IsInvalid()) ? port->m_supportLevel : 0;
}

int IzPad::CheckSupport(uint64_t bits) const {
    IzPadPort* port = _port();
    // One supported key among the given bits is enough; the others may be unsupported.
    return (port && !IsInvalid() && (port->m_supportKeyPublished & bits)) ? 1 : 0;
}

int IzPad::CheckSupportAnalog(int channel) const {
    IzPadPort* port = _port();
    if (port == nullptr || IsInvalid() || channel < 0 || channel >= IZ_PAD_ANALOG_NUM) {
        return 0;
    }
    return port->m_analogSupportPublished[channel];
}

int IzPad::GetActive() const {
    IzPadPort* port = _port();
    if (port == nullptr || IsInvalid() || port->m_supportLevel < m_supportRequireLevel) {
        return 0;
    }
    // The result is the flag bit itself, 0x40, so test it for non-zero and not for 1.
    return port->m_flag & IZ_PAD_PORT_FLAG_ACTIVE;
}

// Just resets the pointer and deletes nothing, so call it before IzPadServerInit and not while a
// server exists.
int IzPadServerInitLibrary() {
    _iz_pad_server = nullptr;
    return 1;
}

int IzPadServerInit() {
    if (_iz_pad_server) {
        IzErrorPrint("pad server already exists.");
        return 0;
    }
    _iz_pad_server = new IzPadServer();
    return 1;
}

int IzPadServerExecute() {
    IzPadServer* server = _izPadServerRequire();
    return server ? server->Execute() : 0;
}

int IzPadServerFinish() {
    IzPadServer* server = _izPadServerRequire();
    if (server == nullptr) {
        return 0;
    }
    // The destructor detaches clients that are still alive, so they may be deleted afterwards.
    delete server;
    _iz_pad_server = nullptr;
    return 1;
}

int IzPadServerFinishLibrary() { return 1; }

IzPadServer* IzPadServerGetCurrent() { return _iz_pad_server; }

int IzPadServerAssignKey(const char* text) {
    IzPadServer* server = _izPadServerRequire();
    return server ? server->AssignKey(text) : 0;
}

// Having no server is not an error here: the call prints nothing and still returns 1.
int IzPadServerUnassignKey() {
    if (_iz_pad_server) {
        _iz_pad_server->UnassignKey();
    }
    return 1;
}

int IzPadSetDefaultAfterScan(int port, int value) {
    IzPadPort* padPort = _iz_pad_server ? _iz_pad_server->GetPort(port) : nullptr;
    if (padPort == nullptr) {
        return 0;
    }
    // The IzPad constructor copies this value, so clients that already exist keep theirs.
    padPort->m_defaultAfterScan = value;
    return 1;
}

int IzPadGetDefaultAfterScan(int port) {
    IzPadPort* padPort = _iz_pad_server ? _iz_pad_server->GetPort(port) : nullptr;
    return padPort ? padPort->m_defaultAfterScan : 0;
}

int IzPadSetDefaultSupportRequireLevel(int, int) {
    // Both arguments are ignored and the call still reports success; the port's default level
    // stays at 1.
    IzLogPrint("IzPadSetDefaultSupportRequireLevel() is not supported.");
    return 1;
}

int IzPadGetDefaultSupportRequireLevel(int port) {
    IzPadPort* padPort = _iz_pad_server ? _iz_pad_server->GetPort(port) : nullptr;
    return padPort ? padPort->m_defaultSupportRequireLevel : 0;
}

void _IzPadSetWindowHandle(unsigned long window) { _iz_pad_window = window; }

unsigned long _IzPadGetWindowHandle() { return _iz_pad_window; }

int _IzPadSetDoConfigureInput() {
    IzPadServer* server = _izPadServerRequire();
    if (server == nullptr) {
        return 0;
    }
    server->m_doConfigureInput = 1;
    return 1;
}

int _IzPadResetDoConfigureInput() {
    IzPadServer* server = _izPadServerRequire();
    if (server == nullptr) {
        return 0;
    }
    server->m_doConfigureInput = 0;
    return 1;
}

int _IzPadGetDoConfigureInput() {
    IzPadServer* server = _izPadServerRequire();
    return server ? server->m_doConfigureInput : 0;
}

int _IzPadGetDeviceType(int) { return 4; }

void _IzPadSetDevicePrefix(const char* prefix) {
    const char* chosen = prefix ? prefix : DEFAULT_DEVICE_PREFIX;
    // Anything beyond 255 characters is cut off. The prefix is read when a port opens, which the
    // server does in its first Execute, so set it before that.
    std::snprintf(_iz_pad_device_prefix, sizeof(_iz_pad_device_prefix), "%s", chosen);
}
