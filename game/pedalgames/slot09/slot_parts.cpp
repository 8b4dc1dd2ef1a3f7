#include "game/pedalgames/slot09/slot_parts.h"

#include "game/app/data_mgr.h"
#include "game/pedalgames/draw_state.h"
#include "game/pedalgames/pedal_frame.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"

CItem::CItem() : model(nullptr)
{
    const SDRAWSTATE rest;
    position = rest.position;
    rotation = rest.rotation;
    scale = rest.scale;
}

CItem::~CItem()
{
    model = nullptr;
}

HyObject3D* CItem::LoadObject(int, int index)
{
    model = PedalGetObject3D(SLOT09_BANK, index);
    return model;
}

CSlot::CSlot() : boost(0)
{
    for (SLOTSTRIP& s : strip)
        s = {0, 0};
    Init();
}

CSlot::~CSlot() = default;

void CSlot::Init()
{
    turning = 1;
    angle = 0;
    stopAngle = 0;
    stopping = 0;
    resultSymbol = -1;
    symbolAfter = -1;
    symbolBefore = -1;
    symbolAtStop = -1;
}

CButton::CButton()
    : motion(nullptr), shockState(6), frame(0.0f), startFrame(0.0f), finished(0), shockCount(0), shockDone(0),
      looping(0)
{
}

CButton::~CButton()
{
    motion = nullptr;
    model = nullptr;
}

void CButton::InitMotion(int, int index, float offset)
{
    motion = DataMgr_GetMotion(SLOT09_BANK, index);
    const float start = motion ? motion->GetStartMotionFrame() : 0.0f;
    frame = start + offset;
    startFrame = frame;
    if (model) {
        model->SetMotion(motion);
        model->SetFrameMotion(frame);
    }
}

CMachine::CMachine() : uOffset(1.0f), vOffset(1.0f) {}

CMachine::~CMachine() = default;
