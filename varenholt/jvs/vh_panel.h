// The cabinet's control panel on this machine: the keys and the pointer of
// the game's window act on the simulated I/O board's switches, coin slots
// and gun channels through one table (vhPanelTable), which is printed at
// start. The game reads the board as it reads the cabinet's.
#pragma once
#include <cstdint>
#include <cstdio>

union _XEvent;
class VhJvsNode;

enum VhPanelAction {
    VH_PANEL_COIN,           // one coin into the player's slot
    VH_PANEL_START,          // the player's START button
    VH_PANEL_TRIGGER,        // the player's gun trigger
    VH_PANEL_SECOND_BUTTON,  // the player's gun's second button
    VH_PANEL_PEDAL,          // the player's pedal
    VH_PANEL_SIGHT_LEFT,     // the player's sight moves while held
    VH_PANEL_SIGHT_RIGHT,
    VH_PANEL_SIGHT_UP,
    VH_PANEL_SIGHT_DOWN,
    VH_PANEL_TEST,     // the cabinet's TEST switch
    VH_PANEL_SERVICE,  // the cabinet's SERVICE switch
    VH_PANEL_PHOTO,    // a photograph of the frame on the screen
};

// One line of the table: a key by its X keysym name, or a pointer button
// ("Button1" is the left one).
struct VhPanelBinding {
    const char* input;
    const char* shown;  // the input as the printed table names it
    VhPanelAction action;
    int player;  // 0 or 1; a coin goes into slot player + 1
};
extern const VhPanelBinding vhPanelTable[];
extern const int vhPanelTableSize;

class VhPanel {
public:
    // The raw gun channel values that the game reads as a position in gun
    // units (0 to 255 across the screen on each axis); false when there is
    // none.
    using GunRaw = bool (*)(int player, int x, int y, uint16_t* rawX, uint16_t* rawY);
    // Both sights start at the centre of the screen.
    VhPanel(VhJvsNode& node, GunRaw gunRaw);

    // The table, a line for each binding.
    void Print(FILE* out) const;

    // One event of the game's window: key presses and releases, pointer
    // buttons, pointer motion (whose position over the window is player
    // 1's sight), and the window's loss of the input focus, which lets go
    // of every input held down.
    void Event(const union _XEvent& event);
    // Once a frame: the held sight keys move their player's sight, and the
    // presses and releases queued behind one the game has not yet read go
    // out, one a read.
    void Frame();

    // True once for each press of the photograph key.
    bool TakePhotoRequest();
    // A player's sight in gun units.
    int SightX(int player) const { return sightX_[player & 1]; }
    int SightY(int player) const { return sightY_[player & 1]; }

    // Gun units moved per frame by a held sight key.
    static const int kSightStep = 3;

private:
    void input(bool button, unsigned long code, bool down);
    void inputAt(int binding, bool down);
    void act(const VhPanelBinding& binding, bool down);
    void aim(int player, int x, int y);
    void sendQueued(int binding);

    VhJvsNode& node_;
    GunRaw gunRaw_;
    // Each binding's input as the window's events leave it (held down),
    // and as the board shows it (on). A press or a release reaches the game
    // only if the board answers a switch read while it shows it: a change
    // made before the board has been read since the last one waits in a
    // queue (a quick tap, a double click, or a frame that took long), and
    // every one goes out in turn, none merged with the next.
    bool held_[32] = {};
    bool on_[32] = {};
    // A coin and a photograph count at each press, at once.
    int queued_[32] = {};           // changes not yet on the board
    bool changed_[32] = {};         // a change has gone out: at changeRead_
    uint32_t changeRead_[32] = {};  // the node's switch reads at that change
    int sightX_[2] = {128, 128};
    int sightY_[2] = {128, 128};
    int photos_ = 0;
    bool autoRepeatSet_ = false;
    unsigned long window_ = 0;  // the window whose size is known
    int width_ = 0, height_ = 0;
};
