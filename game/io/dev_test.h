// Two development tasks beside the game's input layer, attached to the task
// tree by hand: a pad test screen that prints the state of two joystick pads,
// and a sample mode task that leaves its mode after the mode's duration as a
// timed mode of the mode controller does.
#pragma once

#include <cstdint>

#include "toolkit/task/ml_task.h"

class IzPad;

class CDevPadTest : public MlTask {
public:
    // padA and padB are the pad clients of ports A and B (either may be
    // null); the task does not own them.
    CDevPadTest(MlTask* parent, IzPad* padA, IzPad* padB);
    ~CDevPadTest() override;

    // Counts the frame; a left-button press of the mouse turns the page.
    void Main() override;
    // Page 0: keys and analog values of both pads; page 1: the pad
    // server's ports (buttons and axes).
    void Draw() override;
    void Exit() {}

    int32_t m_Frame;
    int32_t m_Start;  // counts up to 1 and stays
    int32_t m_Page;   // 0 or 1
    IzPad* m_PadA;
    IzPad* m_PadB;

private:
    void _drawPads();
    void _drawPorts();
};

class CSampleTest : public MlTask {
public:
    explicit CSampleTest(MlTask* parent);
    ~CSampleTest() override;

    void Pre() override {}
    void PreOut() override {}
    // Picks a random point every 120 frames and, once the frame count passes
    // the current mode's duration, asks for the mode's successor.
    void Main() override;
    void MainOut() override {}
    // Lights from camera 5's view, then the current render layer again.
    void Draw() override;
    void DrawOut() override {}
    void Post() override {}
    void PostOut() override {}
    void Exit() {}

    int32_t m_X, m_Y;  // the random point
    int32_t m_Frame;

    static int32_t m_disp;
};
