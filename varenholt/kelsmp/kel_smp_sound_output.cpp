// Float sound output over the 16-bit output stand-in.
#include "varenholt/kelsmp/kel_smp_sound_output.h"

#include <cmath>
#include <cstring>

KelSmpSoundOutput* KelSmpSoundOutput::Create() {
    PSMALSA_HANDLE output = PSMALSA_Create();
    if (output == nullptr) {
        return nullptr;
    }
    KelSmpSoundOutput* object = new KelSmpSoundOutput();
    object->m_output = output;
    // The object goes along as the callback's first argument, which is how the static _Notify
    // finds its way back to the instance.
    PSMALSA_SetNotifyCallback(output, &KelSmpSoundOutput::_Notify, object);
    return object;
}

KelSmpSoundOutput::~KelSmpSoundOutput() {
    if (m_output != nullptr) {
        PSMALSA_Stop(m_output);
        PSMALSA_Destroy(m_output);
    }
}

void KelSmpSoundOutput::Release() { delete this; }

void KelSmpSoundOutput::SetNotifyCallback(KelSmpNotifyCallback callback, void* user) {
    m_callback = callback;
    m_user = user;
}

void KelSmpSoundOutput::Start() { PSMALSA_Start(m_output); }

void KelSmpSoundOutput::Stop() { PSMALSA_Stop(m_output); }

void KelSmpSoundOutput::ExecuteServer() { PSMALSA_ExecuteMain(m_output); }

int64_t KelSmpSoundOutput::GetPulledSamples() const {
    PSMALSA_STAT stat{};
    // A stat query that fails reads as 0 samples pulled.
    return psmalsa_GetStat(m_output, &stat) == 0 ? stat.pulled : 0;
}

int32_t KelSmpSoundOutput::_Notify(void* obj, void*, int16_t** bufs, int32_t count) {
    KelSmpSoundOutput* self = static_cast<KelSmpSoundOutput*>(obj);
    if (self->m_callback == nullptr || count <= 0) {
        return 0;
    }
    int32_t done = 0;
    // m_buffers hold PSMALSA_BLOCK_SMPL samples per channel, so a longer request is filled piece
    // by piece.
    while (done < count) {
        int32_t piece = count - done < PSMALSA_BLOCK_SMPL ? count - done : PSMALSA_BLOCK_SMPL;
        float* buffers[PSMALSA_NUM_CH];
        for (int ch = 0; ch < PSMALSA_NUM_CH; ch++) {
            // Channels that the callback leaves untouched play as silence instead of repeating the
            // piece before.
            std::memset(self->m_buffers[ch], 0, sizeof(self->m_buffers[ch]));
            buffers[ch] = self->m_buffers[ch];
        }
        int32_t got = self->m_callback(self->m_user, PSMALSA_NUM_CH, buffers, uint32_t(piece));
        // A piece that comes back with another count is dropped whole, and only the pieces
        // finished before it are reported.
        if (got != piece) {
            return done;
        }
        for (int ch = 0; ch < PSMALSA_NUM_CH; ch++) {
            for (int32_t i = 0; i < piece; i++) {
                float v = self->m_buffers[ch][i] * 32767.0f;
                // The clamp comes before the narrowing to 16 bits, which would wrap otherwise: 1.5
                // scales to 49150.5 and is held at 32767, while -1.0 becomes -32767.
                v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
                bufs[ch][done + i] = int16_t(std::lrint(v));
            }
        }
        done += piece;
    }
    return done;
}
