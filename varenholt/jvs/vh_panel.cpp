#include "varenholt/jvs/vh_panel.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstring>

#include "varenholt/jvs/vh_jvs.h"

const VhPanelBinding vhPanelTable[] = {
    {"5", "5", VH_PANEL_COIN, 0},
    {"6", "6", VH_PANEL_COIN, 1},
    {"1", "1", VH_PANEL_START, 0},
    {"2", "2", VH_PANEL_START, 1},
    {"Button1", "left button", VH_PANEL_TRIGGER, 0},
    {"Button3", "right button", VH_PANEL_SECOND_BUTTON, 0},
    {"space", "Space", VH_PANEL_PEDAL, 0},
    {"Left", "Left", VH_PANEL_SIGHT_LEFT, 1},
    {"Right", "Right", VH_PANEL_SIGHT_RIGHT, 1},
    {"Up", "Up", VH_PANEL_SIGHT_UP, 1},
    {"Down", "Down", VH_PANEL_SIGHT_DOWN, 1},
    {"Return", "Return", VH_PANEL_TRIGGER, 1},
    {"Control_R", "right Ctrl", VH_PANEL_SECOND_BUTTON, 1},
    {"Shift_R", "right Shift", VH_PANEL_PEDAL, 1},
    {"F2", "F2", VH_PANEL_TEST, 0},
    {"9", "9", VH_PANEL_SERVICE, 0},
    {"F12", "F12", VH_PANEL_PHOTO, 0},
};
const int vhPanelTableSize = int(sizeof(vhPanelTable) / sizeof(vhPanelTable[0]));

namespace {

const char* _actionName(VhPanelAction action)
{
    switch (action) {
    case VH_PANEL_COIN: return "coin";
    case VH_PANEL_START: return "START";
    case VH_PANEL_TRIGGER: return "trigger";
    case VH_PANEL_SECOND_BUTTON: return "gun's second button";
    case VH_PANEL_PEDAL: return "pedal";
    case VH_PANEL_SIGHT_LEFT: return "sight left";
    case VH_PANEL_SIGHT_RIGHT: return "sight right";
    case VH_PANEL_SIGHT_UP: return "sight up";
    case VH_PANEL_SIGHT_DOWN: return "sight down";
    case VH_PANEL_TEST: return "TEST switch";
    case VH_PANEL_SERVICE: return "SERVICE switch";
    case VH_PANEL_PHOTO: return "photograph of the screen";
    }
    return "?";
}

bool _isButton(const VhPanelBinding& b, unsigned* button)
{
    if (std::strncmp(b.input, "Button", 6) != 0)
        return false;
    *button = unsigned(b.input[6] - '0');
    return true;
}

int _clampUnit(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// A pixel of the window as the gun unit whose sight the game draws on it:
// the game puts unit u at u / 255 of the screen.
int _pixelToUnit(int pixel, int size)
{
    if (size <= 0)
        return 128;
    return _clampUnit((pixel * 255 * 2 + size) / (2 * size));
}

// The pedal bits of player 1's switch byte.
const uint8_t kPedalMask[2] = {VH_JVS_PEDAL1, VH_JVS_PEDAL2};

}  // namespace

static_assert(sizeof(vhPanelTable) / sizeof(vhPanelTable[0]) <= 32, "a held flag for each binding");

VhPanel::VhPanel(VhJvsNode& node, GunRaw gunRaw) : node_(node), gunRaw_(gunRaw)
{
    aim(0, 128, 128);
    aim(1, 128, 128);
}

void VhPanel::Print(FILE* out) const
{
    std::fprintf(out, "The cabinet's controls on the game's window (the pointer over the window is player 1's gun):\n");
    for (int i = 0; i < vhPanelTableSize; i++) {
        const VhPanelBinding& b = vhPanelTable[i];
        const bool cabinet = b.action == VH_PANEL_TEST || b.action == VH_PANEL_SERVICE || b.action == VH_PANEL_PHOTO;
        if (b.action == VH_PANEL_COIN) {
            std::fprintf(out, "  %-13s coin into slot %d (player %d)\n", b.shown, b.player + 1, b.player + 1);
        } else if (cabinet) {
            std::fprintf(out, "  %-13s %s\n", b.shown, _actionName(b.action));
        } else {
            std::fprintf(out, "  %-13s player %d's %s\n", b.shown, b.player + 1, _actionName(b.action));
        }
    }
    std::fflush(out);
}

void VhPanel::aim(int player, int x, int y)
{
    sightX_[player] = _clampUnit(x);
    sightY_[player] = _clampUnit(y);
    uint16_t rawX = 0, rawY = 0;
    if (gunRaw_ && gunRaw_(player, sightX_[player], sightY_[player], &rawX, &rawY))
        node_.SetGun(player, rawX, rawY);
}

void VhPanel::act(const VhPanelBinding& b, bool down)
{
    switch (b.action) {
    case VH_PANEL_COIN:
        if (down)
            node_.InsertCoins(b.player + 1, 1);
        break;
    case VH_PANEL_START:
        node_.SetButton(b.player, 0, VH_JVS_START, down);
        break;
    case VH_PANEL_TRIGGER:
        node_.SetButton(b.player, 0, VH_JVS_TRIGGER, down);
        break;
    case VH_PANEL_SECOND_BUTTON:
        node_.SetButton(b.player, 1, VH_JVS_SUBWEAPON, down);
        break;
    case VH_PANEL_PEDAL:
        node_.SetButton(0, 0, kPedalMask[b.player & 1], down);
        break;
    case VH_PANEL_TEST: {
        const uint8_t v = node_.SystemSwitches();
        node_.SetSystemSwitches(down ? uint8_t(v | VH_JVS_TEST) : uint8_t(v & ~VH_JVS_TEST));
        break;
    }
    case VH_PANEL_SERVICE:
        node_.SetButton(0, 0, VH_JVS_SERVICE, down);
        break;
    case VH_PANEL_PHOTO:
        if (down)
            photos_++;
        break;
    default:  // the sight keys act in Frame while held
        break;
    }
}

// Every binding of this input (a pointer button's number or a key's
// symbol) goes down or up.
void VhPanel::input(bool button, unsigned long code, bool down)
{
    for (int i = 0; i < vhPanelTableSize; i++) {
        unsigned number = 0;
        const bool isButton = _isButton(vhPanelTable[i], &number);
        if (isButton == button && code == (isButton ? number : XStringToKeysym(vhPanelTable[i].input)))
            inputAt(i, down);
    }
}

void VhPanel::inputAt(int binding, bool down)
{
    // A held key's repeat, or the release of an input that the focus's
    // loss has already let go.
    if (held_[binding] == down)
        return;
    held_[binding] = down;
    const VhPanelBinding& b = vhPanelTable[binding];
    if (b.action == VH_PANEL_COIN || b.action == VH_PANEL_PHOTO) {
        if (down)
            act(b, true);
        return;
    }
    queued_[binding]++;
    sendQueued(binding);
}

// The binding's next queued change goes onto the board once a switch read
// has answered since its last one.
void VhPanel::sendQueued(int binding)
{
    if (queued_[binding] == 0 || (changed_[binding] && node_.SwitchReads() == changeRead_[binding]))
        return;
    queued_[binding]--;
    on_[binding] = !on_[binding];
    changed_[binding] = true;
    changeRead_[binding] = node_.SwitchReads();
    act(vhPanelTable[binding], on_[binding]);
}

void VhPanel::Event(const XEvent& event)
{
    switch (event.type) {
    case KeyPress:
    case KeyRelease: {
        // Held keys repeat as presses alone, which the held flags ignore,
        // instead of release and press pairs (a coin each).
        if (!autoRepeatSet_) {
            XkbSetDetectableAutoRepeat(event.xkey.display, True, nullptr);
            autoRepeatSet_ = true;
        }
        XKeyEvent key = event.xkey;
        input(false, XLookupKeysym(&key, 0), event.type == KeyPress);
        break;
    }
    case ButtonPress:
    case ButtonRelease:
        input(true, event.xbutton.button, event.type == ButtonPress);
        break;
    case FocusOut:
        // The keys and buttons go to another window now: their releases
        // would never come. A move of the focus into a child stays ours.
        if (event.xfocus.detail != NotifyInferior) {
            for (int i = 0; i < vhPanelTableSize; i++)
                inputAt(i, false);
        }
        break;
    case MotionNotify:
        // The window's size is asked once and then followed by its
        // configuration events.
        if (event.xmotion.window != window_) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(event.xmotion.display, event.xmotion.window, &attributes))
                break;
            window_ = event.xmotion.window;
            width_ = attributes.width;
            height_ = attributes.height;
        }
        aim(0, _pixelToUnit(event.xmotion.x, width_), _pixelToUnit(event.xmotion.y, height_));
        break;
    case ConfigureNotify:
        if (event.xconfigure.window == window_) {
            width_ = event.xconfigure.width;
            height_ = event.xconfigure.height;
        }
        break;
    default:
        break;
    }
}

void VhPanel::Frame()
{
    for (int i = 0; i < vhPanelTableSize; i++) {
        sendQueued(i);
        if (!on_[i])
            continue;
        const VhPanelBinding& b = vhPanelTable[i];
        const int p = b.player & 1;
        switch (b.action) {
        case VH_PANEL_SIGHT_LEFT: aim(p, sightX_[p] - kSightStep, sightY_[p]); break;
        case VH_PANEL_SIGHT_RIGHT: aim(p, sightX_[p] + kSightStep, sightY_[p]); break;
        case VH_PANEL_SIGHT_UP: aim(p, sightX_[p], sightY_[p] - kSightStep); break;
        case VH_PANEL_SIGHT_DOWN: aim(p, sightX_[p], sightY_[p] + kSightStep); break;
        default: break;
        }
    }
}

bool VhPanel::TakePhotoRequest()
{
    if (photos_ == 0)
        return false;
    photos_--;
    return true;
}
