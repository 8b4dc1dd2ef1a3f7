/*
 * Runs the graphics system inside the framework application's life cycle: the overrides call their
 * VadevApplication counterparts and add the graphics step. The constructor fills m_configure,
 * Initialize sizes and allocates the work buffer from it and hands both to HySystemInit, and
 * Finalize undoes this. Changes to m_configure must therefore come before Initialize. Process
 * carries out a switch requested through m_screenSwitchRequest before the base class has its turn.
 */
#include "graphics/varn/hy_application_varn.h"

#include "system/iz_error.h"
#include "system/iz_heap.h"

namespace {

const uint32_t BUFFER_TAG = 0;

}  // namespace

RavurApplication::RavurApplication(char* title, int width, int height, int displayWidth, int displayHeight,
                                   int frameRate, int argc, char** argv)
    : VadevApplication(title, width, height, displayWidth, displayHeight, frameRate, argc, argv),
      m_systemBufferSize(0),
      m_systemBuffer(nullptr),
      m_configure{},
      m_reserved(0),
      m_screenSwitchRequest(0),
      m_screenFlag(1) {
    m_configure.framePerSecond = 59.94f;
    m_configure.frameChangeCount = 1;
    m_configure.displayWidth = uint32_t(_width);
    m_configure.displayHeight = uint32_t(_height);
    // The frame buffer size is fixed here, while the display size above follows the window size
    // held by the base class.
    m_configure.frameBufferWidth = 640;
    m_configure.frameBufferHeight = 480;
    m_configure.frameBufferMode = 0;
    m_configure.screenFlag = 1;
    m_configure.reserved = 0;
    m_configure.leadingAreaSize = 0;
    m_configure.objectManagerHeapSize = 1048576;
    m_configure.textureHeapSize = 16777216;
    m_configure.textureSystemParam = 4096;
    m_configure.entryWorkSize = 1048576;
    m_configure.secondAreaSize = 2097152;
    m_configure.graphicsHeapSize = 1048576;
    m_configure.printCharNum = 1024;
    m_configure.printLineSize = 256;
    m_configure.vertexPoolSize = 16384;
    m_backColor.r = 0.1f;
    m_backColor.g = 0.1f;
    m_backColor.b = 0.3f;
    m_backColor.a = 1.0f;
}

RavurApplication::~RavurApplication() {}

bool RavurApplication::Initialize() {
    bool result = VadevApplication::Initialize();
    m_systemBufferSize = HySystemCalcBufferSize(&m_configure);
    m_systemBuffer = IzHeapAlign(unsigned(m_systemBufferSize), HY_SYSTEM_ALIGN, BUFFER_TAG);
    if (m_systemBuffer == nullptr) {
        IzErrorPrint("graphics system buffer of %d bytes could not be allocated.", m_systemBufferSize);
        return false;
    }
    // On failure the buffer stays in m_systemBuffer, where Finalize can still free it.
    if (HySystemInit(_pDisplay, _window, _context, &m_configure, m_systemBuffer) != 1) {
        return false;
    }
    m_backColor.r = 0.1f;
    m_backColor.g = 0.1f;
    m_backColor.b = 0.3f;
    m_backColor.a = 1.0f;
    HySystemSetBackColor(&m_backColor);
    return result;
}

bool RavurApplication::Process() {
    // The request is a flag, not a count: several requests set before one call give a single
    // switch.
    if (m_screenSwitchRequest) {
        m_screenFlag = !m_screenFlag;
        HySystemSwitchScreen();
        m_screenSwitchRequest = 0;
    }
    return VadevApplication::Process();
}

bool RavurApplication::Finalize() {
    // The graphics system was given the buffer at start-up, so it is stopped before the memory
    // goes.
    HySystemFinish();
    if (m_systemBuffer) {
        IzHeapFree(m_systemBuffer, BUFFER_TAG);
        m_systemBuffer = nullptr;
    }
    return VadevApplication::Finalize();
}

bool RavurApplication::BeginFrame() {
    bool result = VadevApplication::BeginFrame();
    HySystemBeginFrame();
    return result;
}

bool RavurApplication::EndFrame() {
    bool result = VadevApplication::EndFrame();
    HySystemEndFrame();
    return result;
}
