/*
 * Turns X pointer events into per-frame mouse answers. Events write the newest position and the
 * button bytes; Execute works out the movement since the last frame, latches the position and then
 * has each linked client copy the result. Position and buttons are therefore a client's own
 * snapshot, while differences are read straight from the server. A client binds to the server that
 * exists when it is constructed, so the server has to be created first.
 */
#include "cabinet/input/iz_mouse.h"

#include <X11/Xlib.h>

#include "graphics/kf_varn/kf_vector.h"
#include "system/iz_error.h"

namespace {

IzMouseServer* _iz_mouse_server = nullptr;
unsigned long _iz_mouse_window = 0;

// Gives the entry points one place to report a missing server; they still have to test the result
// for null.
IzMouseServer* _izMouseServerRequire() {
    if (_iz_mouse_server == nullptr) {
        IzErrorPrint("mouse server does not exist.");
    }
    return _iz_mouse_server;
}

// X button 2 is the middle button, 3 the right one; every other number is
// taken as the left button.
int _izMouseButtonOfX(unsigned int xbutton) {
    switch (xbutton) {
    case 2:
        return IZ_MOUSE_BUTTON_MIDDLE;
    case 3:
        return IZ_MOUSE_BUTTON_RIGHT;
    default:
        return IZ_MOUSE_BUTTON_LEFT;
    }
}

}  // namespace

IzMouseServer::IzMouseServer()
    : m_state(0),
      m_x(0), m_y(0), m_z(0),
      m_newX(0), m_newY(0), m_newZ(0),
      m_dx(0), m_dy(0), m_dz(0),
      m_button{} {
    SetTypeTag(IZ_TYPE_TAG_MUSS);
}

IzMouseServer::~IzMouseServer() {
    // Clearing m_server keeps a client that outlives the server from unlinking itself from a list
    // that is gone.
    while (IzInputClient* client = m_clients.PopFront()) {
        static_cast<IzMouse*>(client)->m_server = nullptr;
    }
    WriteDeadTag();
}

void IzMouseServer::Update(const XEvent* event) {
    switch (event->type) {
    case MotionNotify:
        // Positions replace one another, so several motions within a frame end up as one
        // difference.
        m_newX = event->xmotion.x;
        m_newY = event->xmotion.y;
        m_newZ = 0;
        break;
    case ButtonPress:
        m_button[_izMouseButtonOfX(event->xbutton.button)] |= IZ_MOUSE_BUTTON_DOWN;
        break;
    case ButtonRelease:
        m_button[_izMouseButtonOfX(event->xbutton.button)] &= uint8_t(~IZ_MOUSE_BUTTON_DOWN);
        break;
    default:
        break;
    }
}

int IzMouseServer::Execute() {
    // The first call computes no difference and leaves the clients unprocessed.
    if (m_state == 0) {
        m_state = 1;
        return 1;
    }
    // The differences must be taken before the position is latched. Moving from 100 to 130 gives
    // m_dx 30, and 0 in the next frame if no motion follows.
    m_dx = m_newX - m_x;
    m_dy = m_newY - m_y;
    m_dz = m_newZ - m_z;
    m_x = m_newX;
    m_y = m_newY;
    m_z = m_newZ;
    for (IzInputClient* client = m_clients.m_head; client; client = client->m_next) {
        static_cast<IzMouse*>(client)->Process();
    }
    return 1;
}

IzMouse::IzMouse()
    : m_window(_iz_mouse_window),
      m_screenWidth(640),
      m_screenHeight(480),
      m_server(_iz_mouse_server),
      m_button{},
      m_repeatDelay(0),
      m_repeatInterval(1),
      m_x(0), m_y(0), m_z(0) {
    SetTypeTag(IZ_TYPE_TAG_MUSC);
    if (m_server == nullptr) {
        IzErrorPrint("mouse server does not exist.");
        SetStatus(IZ_STATUS_ERROR);
        return;
    }
    m_server->m_clients.Link(this);
}

IzMouse::~IzMouse() {
    if (m_server) {
        m_server->m_clients.Unlink(this);
    }
    WriteDeadTag();
}

int IzMouse::Process() {
    if (m_server == nullptr) {
        return 0;
    }
    m_x = m_server->m_x;
    m_y = m_server->m_y;
    m_z = 0;
    for (int i = 0; i < IZ_MOUSE_BUTTON_NUM; ++i) {
        Button& b = m_button[i];
        // current has to be saved before it is overwritten, as Press and Release compare the two.
        // A button held for two frames has current 1, 1, 0 and previous 0, 1, 1: pressed in the
        // first frame, released in the third.
        b.previous = b.current;
        b.current = (m_server->m_button[i] & IZ_MOUSE_BUTTON_DOWN) ? 1 : 0;
        b.count = b.current ? b.count + 1 : 0;
    }
    return 1;
}

int IzMouse::On(int button) const {
    if (button < 0 || button >= IZ_MOUSE_BUTTON_NUM) {
        return 0;
    }
    return m_button[button].current;
}

int IzMouse::Press(int button) const {
    if (button < 0 || button >= IZ_MOUSE_BUTTON_NUM) {
        return 0;
    }
    return m_button[button].current && !m_button[button].previous;
}

int IzMouse::Release(int button) const {
    if (button < 0 || button >= IZ_MOUSE_BUTTON_NUM) {
        return 0;
    }
    return m_button[button].previous && !m_button[button].current;
}

int IzMouse::Repeat(int button) const {
    if (button < 0 || button >= IZ_MOUSE_BUTTON_NUM) {
        return 0;
    }
    int count = m_button[button].count;
    // Unlike the keyboard's Repeat, the press itself gets no special answer: with delay 10 and
    // interval 4 the first hit comes at count 12, then 16. A released button has count 0, which is
    // not above a delay of 0 or more.
    return count > m_repeatDelay && count % m_repeatInterval == 0;
}

void IzMouse::SetRepeat(int delay, int interval) {
    m_repeatDelay = delay;
    // The lower limit of 1 protects the remainder in Repeat from a zero divisor.
    m_repeatInterval = interval < 1 ? 1 : interval;
}

void IzMouse::GetRepeat(int* delay, int* interval) const {
    if (delay) {
        *delay = m_repeatDelay;
    }
    if (interval) {
        *interval = m_repeatInterval;
    }
}

void IzMouse::GetPosition(KfVectorNNGL* out) const {
    out->Set(float(m_x), float(m_y), float(m_z));
}

int IzMouse::GetPositionX() const { return m_x; }
int IzMouse::GetPositionY() const { return m_y; }
int IzMouse::GetPositionZ() const { return m_z; }

// Changes this client's copy alone; the next Process with a server overwrites it.
void IzMouse::SetPosition(int x, int y, int z) {
    m_x = x;
    m_y = y;
    m_z = z;
}

// A detached client reports no movement, though its position keeps the last value.
int IzMouse::GetDifferenceX() const { return m_server ? m_server->m_dx : 0; }
int IzMouse::GetDifferenceY() const { return m_server ? m_server->m_dy : 0; }
int IzMouse::GetDifferenceZ() const { return m_server ? m_server->m_dz : 0; }

int IzMouseServerInitLibrary(unsigned long window) {
    _iz_mouse_window = window;
    _iz_mouse_server = nullptr;
    return window != 0;
}

int IzMouseServerInit() {
    // Refusing a second server keeps the pointer to the one that clients are linked to.
    if (_iz_mouse_server) {
        IzErrorPrint("mouse server already exists.");
        return 0;
    }
    _iz_mouse_server = new IzMouseServer();
    return 1;
}

int IzMouseServerUpdate(const XEvent* event) {
    // The server is looked up before the event is tested, so a missing server is reported even for
    // a null event.
    IzMouseServer* server = _izMouseServerRequire();
    if (server && event) {
        server->Update(event);
    }
    return 0;
}

int IzMouseServerExecute() {
    IzMouseServer* server = _izMouseServerRequire();
    return server ? server->Execute() : 0;
}

int IzMouseServerFinish() {
    IzMouseServer* server = _izMouseServerRequire();
    if (server == nullptr) {
        return 0;
    }
    // The destructor detaches the remaining clients, so they may be destroyed after this call.
    delete server;
    _iz_mouse_server = nullptr;
    return 1;
}

int IzMouseServerFinishLibrary() { return 1; }

IzMouseServer* IzMouseServerGetCurrent() { return _iz_mouse_server; }
