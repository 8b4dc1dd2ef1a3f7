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
    // buttons, and pointer motion, whose position over the window is
    // player 1's sight.
    void Event(const union _XEvent& event);
    // Once a frame: the held sight keys move their player's sight, and a
    // button released before the game read it is let go once it has.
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
    void act(const VhPanelBinding& binding, bool down);
    void aim(int player, int x, int y);
    void release(int binding);

    VhJvsNode& node_;
    GunRaw gunRaw_;
    bool down_[32] = {};  // each binding's input is held
    // A press and its release that come in one batch of events (a quick tap,
    // or a frame that took long) would set and clear the switch before any
    // read: the switch stays down until the board has answered a switch
    // read made after the press.
    uint32_t pressRead_[32] = {};  // the node's switch reads at the press
    bool releaseDue_[32] = {};     // released, held until a read sees it
    int sightX_[2] = {128, 128};
    int sightY_[2] = {128, 128};
    int photos_ = 0;
    bool autoRepeatSet_ = false;
    unsigned long window_ = 0;  // the window whose size is known
    int width_ = 0, height_ = 0;
};
