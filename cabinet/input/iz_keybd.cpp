/*
 * Turns X key events into per-frame key answers. Events change the server's key bytes as they
 * arrive; Execute then has each linked client copy those bytes, so a client's answers stay the
 * same until its next Process. The server must exist before a client is constructed, because the
 * client takes its server pointer and links itself at that moment. When the server goes first, it
 * clears that pointer in its clients, which then keep their last state.
 */
#include "cabinet/input/iz_keybd.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

#include "graphics/varn/hy_system_varn.h"
#include "system/iz_error.h"
#include "system/varn/iz_application_varn.h"

namespace {

IzKeybdServer* _iz_keybd_server = nullptr;
unsigned long _iz_keybd_window = 0;

// The display of the graphics system, which is the application's connection.
Display* _izKeybdGetDisplay() {
    return g_pApp ? reinterpret_cast<Display*>(g_pApp->_pDisplay) : nullptr;
}

}  // namespace

IzKeybdServer::IzKeybdServer() : m_key{}, m_state(0), m_repeatSaved(-1) {
    SetTypeTag(IZ_TYPE_TAG_KBDS);
}

IzKeybdServer::~IzKeybdServer() {
    while (IzInputClient* client = m_clients.PopFront()) {
        static_cast<IzKeybd*>(client)->m_server = nullptr;
    }
    Display* display = _izKeybdGetDisplay();
    // Only a mode found on is restored; the -1 of an untouched keyboard fails this test too. The
    // flush sends the request now instead of leaving it in Xlib's buffer.
    if (display && m_repeatSaved == AutoRepeatModeOn) {
        XAutoRepeatOn(display);
        XFlush(display);
    }
    WriteDeadTag();
}

void IzKeybdServer::Update(const XEvent* event) {
    if (event->type != KeyPress && event->type != KeyRelease) {
        return;
    }
    // Every key reports under the code of its symbol, looked up on the graphics
    // system's display (on the event's display before the graphics system starts).
    XKeyEvent key = event->xkey;
    char text[8];
    KeySym symbol = NoSymbol;
    XLookupString(&key, text, sizeof(text), &symbol, nullptr);
    Display* display = reinterpret_cast<Display*>(HySystemGetDisplayHandle());
    // A symbol without a key code yields 0, so such keys share entry 0. The mask keeps the index
    // inside the 256 entries.
    unsigned code = XKeysymToKeycode(display ? display : key.display, symbol) & 0xFF;
    if (event->type == KeyPress) {
        m_key[code] |= IZ_KEYBD_KEY_DOWN;
    } else {
        m_key[code] &= uint8_t(~IZ_KEYBD_KEY_DOWN);
    }
}

int IzKeybdServer::Execute() {
    // The first call only prepares: it discards key state gathered so far and leaves the clients
    // unprocessed. Auto-repeat is turned off because X would otherwise report a held key as
    // repeated presses and releases.
    if (m_state == 0) {
        std::memset(m_key, 0, sizeof(m_key));
        if (Display* display = _izKeybdGetDisplay()) {
            XKeyboardState state;
            XGetKeyboardControl(display, &state);
            m_repeatSaved = state.global_auto_repeat;
            XAutoRepeatOff(display);
            XFlush(display);
        }
        m_state = 1;
        return 1;
    }
    // The next pointer is read after Process returns, so Process must not destroy its own client.
    for (IzInputClient* client = m_clients.m_head; client; client = client->m_next) {
        static_cast<IzKeybd*>(client)->Process();
    }
    return 1;
}

void IzKeybdServer::GetKeyState(uint8_t* dst) const { std::memcpy(dst, m_key, sizeof(m_key)); }

void IzKeybdServer::UpdateKeyState(int code, uint8_t set, uint8_t keep) {
    if (code < 0 || code >= IZ_KEYBD_KEY_NUM) {
        return;
    }
    // keep is applied last and wins over set: 0x80 with 0xFF marks a key down, 0 with 0x7F marks
    // it up.
    m_key[code] = uint8_t((m_key[code] | set) & keep);
}

IzKeybd::IzKeybd()
    : m_count{},
      m_repeatInterval(1),
      m_repeatDelay(0),
      m_server(_iz_keybd_server),
      m_bank(1),
      m_key{} {
    SetTypeTag(IZ_TYPE_TAG_KBDC);
    // A client made without a server stays unlinked, and a server created later does not adopt it.
    if (m_server == nullptr) {
        IzErrorPrint("keyboard server does not exist.");
        SetStatus(IZ_STATUS_ERROR);
        return;
    }
    m_server->m_clients.Link(this);
}

IzKeybd::~IzKeybd() {
    if (m_server) {
        m_server->m_clients.Unlink(this);
    }
    WriteDeadTag();
}

int IzKeybd::Process() {
    if (m_server == nullptr) {
        return 0;
    }
    // Flipping before the copy turns the last frame's bank into the previous one. m_bank starts at
    // 1, so the first call fills bank 0 and compares it with the zeroed bank 1.
    m_bank = 1 - m_bank;
    uint8_t* key = m_key[m_bank];
    m_server->GetKeyState(key);
    for (int i = 0; i < IZ_KEYBD_KEY_NUM; ++i) {
        m_count[i] = (key[i] & IZ_KEYBD_KEY_DOWN) ? m_count[i] + 1 : 0;
    }
    return 1;
}

int IzKeybd::On(int code) const {
    if (code < 0 || code >= IZ_KEYBD_KEY_NUM) {
        return 0;
    }
    return (m_key[m_bank][code] & IZ_KEYBD_KEY_DOWN) ? 1 : 0;
}

int IzKeybd::Press(int code) const {
    if (code < 0 || code >= IZ_KEYBD_KEY_NUM) {
        return 0;
    }
    return (m_key[m_bank][code] & IZ_KEYBD_KEY_DOWN) && !(m_key[1 - m_bank][code] & IZ_KEYBD_KEY_DOWN);
}

int IzKeybd::Release(int code) const {
    if (code < 0 || code >= IZ_KEYBD_KEY_NUM) {
        return 0;
    }
    return !(m_key[m_bank][code] & IZ_KEYBD_KEY_DOWN) && (m_key[1 - m_bank][code] & IZ_KEYBD_KEY_DOWN);
}

int IzKeybd::Repeat(int code) const {
    if (Press(code)) {
        return 1;
    }
    if (code < 0 || code >= IZ_KEYBD_KEY_NUM) {
        return 0;
    }
    int count = m_count[code];
    // With delay 20 and interval 5 a held key answers at count 1, through Press, then at 25, 30
    // and so on; 20 is not above the delay.
    return count > m_repeatDelay && count % m_repeatInterval == 0;
}

void IzKeybd::SetRepeat(int delay, int interval) {
    m_repeatDelay = delay;
    // An interval of at least 1 keeps the remainder in Repeat from dividing by zero.
    m_repeatInterval = interval <= 0 ? 1 : interval;
}

void IzKeybd::GetRepeat(int* delay, int* interval) const {
    if (delay) {
        *delay = m_repeatDelay;
    }
    if (interval) {
        *interval = m_repeatInterval;
    }
}

// Call this before IzKeybdServerInit, since it clears the server pointer.
int IzKeybdServerInitLibrary(unsigned long window) {
    _iz_keybd_window = window;
    _iz_keybd_server = nullptr;
    return window != 0;
}

int IzKeybdServerInit() {
    if (_iz_keybd_server) {
        IzErrorPrint("Keybord Server already exist.");
        return 0;
    }
    _iz_keybd_server = new IzKeybdServer();
    return 1;
}

int IzKeybdServerUpdate(const XEvent* event) {
    if (_iz_keybd_server && event) {
        _iz_keybd_server->Update(event);
    }
    return 0;
}

int IzKeybdServerExecute() {
    if (_iz_keybd_server == nullptr) {
        IzErrorPrint("keyboard server does not exist.");
        return 0;
    }
    return _iz_keybd_server->Execute();
}

int IzKeybdServerFinish() {
    delete _iz_keybd_server;
    _iz_keybd_server = nullptr;
    return 1;
}

int IzKeybdServerFinishLibrary() { return 1; }

IzKeybdServer* IzKeybdServerGetCurrent() { return _iz_keybd_server; }

// The pointer leads to the live bytes, not a copy, and ends with the server.
uint8_t* IzKeybdServerGetData() { return _iz_keybd_server ? _iz_keybd_server->m_key : nullptr; }
