// Keyboard service: one server that keeps a down bit per X key code, fed with
// the window's key events by the application's event loop, and clients that
// turn it into on, pressed, released and repeat answers once per frame.
#pragma once

#include <cstdint>

#include "cabinet/input/iz_input_client.h"
#include "system/iz_base.h"

union _XEvent;

constexpr uint32_t IZ_TYPE_TAG_KBDS = IzMakeTypeTag('K', 'B', 'D', 'S');
constexpr uint32_t IZ_TYPE_TAG_KBDC = IzMakeTypeTag('K', 'B', 'D', 'C');

constexpr int IZ_KEYBD_KEY_NUM = 256;
// Bit of a key-state byte that means "down".
constexpr uint8_t IZ_KEYBD_KEY_DOWN = 0x80;

class IzKeybd;

class IzKeybdServer : public IzBase {
public:
    IzKeybdServer();
    // Clients still alive are detached; the keyboard's auto-repeat is put
    // back as it was found when the server switched it off.
    ~IzKeybdServer() override;

    void Update(const union _XEvent* event);
    int Execute();

    void GetKeyState(uint8_t* dst) const;
    const uint8_t* GetKeyState() const { return m_key; }
    // state byte = (byte | set) & keep.
    void UpdateKeyState(int code, uint8_t set, uint8_t keep);

    IzInputClientList m_clients;
    uint8_t m_key[IZ_KEYBD_KEY_NUM];
    int32_t m_state;  // 0 until the first Execute, then 1

private:
    int32_t m_repeatSaved;  // -1: auto-repeat not touched, else its old mode
};

class IzKeybd : public IzInputClient {
public:
    IzKeybd();
    ~IzKeybd() override;

    virtual int Process();

    // Queries answer 0 for a code outside 0..255.
    int On(int code) const;
    int Press(int code) const;
    int Release(int code) const;
    int Repeat(int code) const;
    void SetRepeat(int delay, int interval);
    void GetRepeat(int* delay, int* interval) const;

    int32_t m_count[IZ_KEYBD_KEY_NUM];  // frames held
    int32_t m_repeatInterval;
    int32_t m_repeatDelay;
    IzKeybdServer* m_server;
    int32_t m_bank;  // the current bank; the other holds the previous frame
    uint8_t m_key[2][IZ_KEYBD_KEY_NUM];
};

int IzKeybdServerInitLibrary(unsigned long window);
int IzKeybdServerInit();
int IzKeybdServerUpdate(const union _XEvent* event);
int IzKeybdServerExecute();
int IzKeybdServerFinish();
int IzKeybdServerFinishLibrary();
IzKeybdServer* IzKeybdServerGetCurrent();
uint8_t* IzKeybdServerGetData();
