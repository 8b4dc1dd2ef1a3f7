// Mouse service: one server fed with the window's pointer events by the
// application's event loop, and clients that turn its state into on, pressed,
// released and repeat answers and a position once per frame.
#pragma once

#include <cstdint>

#include "cabinet/input/iz_input_client.h"
#include "system/iz_base.h"

union _XEvent;
struct KfVectorNNGL;

constexpr uint32_t IZ_TYPE_TAG_MUSS = IzMakeTypeTag('M', 'U', 'S', 'S');
constexpr uint32_t IZ_TYPE_TAG_MUSC = IzMakeTypeTag('M', 'U', 'S', 'C');

enum IzMouseButtonNum {
    IZ_MOUSE_BUTTON_LEFT = 0,
    IZ_MOUSE_BUTTON_RIGHT = 1,
    IZ_MOUSE_BUTTON_MIDDLE = 2,
    IZ_MOUSE_BUTTON_NUM = 3,
};

// Bit of a button byte that means "down".
constexpr uint8_t IZ_MOUSE_BUTTON_DOWN = 0x80;

class IzMouse;

class IzMouseServer : public IzBase {
public:
    IzMouseServer();
    // Clients still alive are detached: they keep their last answers.
    ~IzMouseServer() override;

    void Update(const union _XEvent* event);
    int Execute();

    IzInputClientList m_clients;
    int32_t m_state;  // 0 until the first Execute, then 1
    int32_t m_x, m_y, m_z;            // latched at the last Execute
    int32_t m_newX, m_newY, m_newZ;   // newest from the events
    int32_t m_dx, m_dy, m_dz;         // change over the last frame
    uint8_t m_button[IZ_MOUSE_BUTTON_NUM];
};

class IzMouse : public IzInputClient {
public:
    IzMouse();
    ~IzMouse() override;

    virtual int Process();

    // Button queries answer 0 for a button outside IzMouseButtonNum.
    int On(int button) const;
    int Press(int button) const;
    int Release(int button) const;
    int Repeat(int button) const;
    void SetRepeat(int delay, int interval);
    void GetRepeat(int* delay, int* interval) const;

    void GetPosition(KfVectorNNGL* out) const;
    int GetPositionX() const;
    int GetPositionY() const;
    int GetPositionZ() const;
    void SetPosition(int x, int y, int z);
    int GetDifferenceX() const;
    int GetDifferenceY() const;
    int GetDifferenceZ() const;

    struct Button {
        int32_t current;
        int32_t previous;
        int32_t count;  // frames held
    };

    unsigned long m_window;
    int32_t m_screenWidth;
    int32_t m_screenHeight;
    IzMouseServer* m_server;
    Button m_button[IZ_MOUSE_BUTTON_NUM];
    int32_t m_repeatDelay;
    int32_t m_repeatInterval;
    int32_t m_x, m_y, m_z;
};

int IzMouseServerInitLibrary(unsigned long window);
int IzMouseServerInit();
int IzMouseServerUpdate(const union _XEvent* event);
int IzMouseServerExecute();
int IzMouseServerFinish();
int IzMouseServerFinishLibrary();
IzMouseServer* IzMouseServerGetCurrent();
