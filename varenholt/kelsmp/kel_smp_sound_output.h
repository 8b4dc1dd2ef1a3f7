// Stand-in of the platform's float sound output object: the user fills float
// buffers per channel from a notify callback; underneath, the 16-bit output
// stand-in plays (or captures) what is pulled.
#pragma once
#include <cstdint>

#include "varenholt/psmalsa/psmalsa.h"

// Fills channels buffers of samples floats each; returns samples.
typedef int32_t (*KelSmpNotifyCallback)(void* user, uint32_t channels, float** buffers, uint32_t samples);

class KelSmpSoundOutput {
public:
    // Null when the output below cannot be made.
    static KelSmpSoundOutput* Create();

    virtual void Release();
    virtual void SetNotifyCallback(KelSmpNotifyCallback callback, void* user);
    virtual void Start();
    virtual void Stop();
    // Pulls what the output can take now.
    virtual void ExecuteServer();
    // Samples per channel pulled since the last start.
    int64_t GetPulledSamples() const;

protected:
    virtual ~KelSmpSoundOutput();

private:
    KelSmpSoundOutput() = default;
    static int32_t _Notify(void* obj, void* lib, int16_t** bufs, int32_t count);

    PSMALSA_HANDLE m_output = nullptr;
    KelSmpNotifyCallback m_callback = nullptr;
    void* m_user = nullptr;
    float m_buffers[PSMALSA_NUM_CH][PSMALSA_BLOCK_SMPL];
};
