// The graphics application: the system framework's application with the
// graphics system added (its buffer, start-up, frame begin and end, shut-down
// and the clear colour). The game's application derives from it.
#pragma once

#include <cstdint>

#include "graphics/varn/hy_system_varn.h"
#include "system/varn/iz_application_varn.h"

class RavurApplication : public VadevApplication {
public:
    // Writes the configuration defaults; words 2 and 3 take the window size.
    RavurApplication(char* title, int width, int height, int displayWidth, int displayHeight, int frameRate,
                     int argc, char** argv);
    ~RavurApplication() override;

    // Sizes and allocates the system buffer (64-byte aligned) and starts the
    // graphics system; false when either fails.
    bool Initialize() override;
    // Applies a pending screen switch, then moves and renders the frame.
    bool Process() override;
    // Stops the graphics system and frees its buffer.
    bool Finalize() override;
    bool BeginFrame() override;
    bool EndFrame() override;

    int32_t m_systemBufferSize;
    void* m_systemBuffer;
    HySystemConfigure m_configure;
    KfColorNNGL m_backColor;
    uint32_t m_reserved;
    uint32_t m_screenSwitchRequest;
    uint32_t m_screenFlag;
};
