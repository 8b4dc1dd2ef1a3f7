/*
 * Keeps the two process-wide hooks, random source and voice-limit callback, in function-local
 * singletons and sizes streaming buffers. The KelAu setters clear the error, hand over to the
 * singleton and turn a refusal into an error code. Each Set checks its arguments before storing
 * any, so a refused call leaves the earlier hook working.
 */
#include "middleware/audio/kelau_utility.h"

#include <cstdlib>

namespace KelAu {

RandomFunctionObject* RandomFunctionObject::GetInstance()
{
    static RandomFunctionObject instance;
    return &instance;
}

// The argument is ignored; values run from 0 to RAND_MAX.
int32_t RandomFunctionObject::DefaultRandomFunction(int32_t) { return rand(); }

int32_t RandomFunctionObject::Set(RandomFunction function, int32_t max)
{
    if (function == nullptr) {
        kelErr_Notify(KEL_ERR_LEVEL_ERROR, "E07101100:Parameter 'function' is NULL(RandomFunctionObject::Set)");
        return 0;
    }
    if (max <= 0) {
        kelErr_Notify(KEL_ERR_LEVEL_ERROR, "E07101101:'max' must be bigger than 0(RandomFunctionObject::Set)");
        return 0;
    }
    function_ = function;
    max_ = max;
    return 1;
}

VoiceLimitCallbackObject* VoiceLimitCallbackObject::GetInstance()
{
    static VoiceLimitCallbackObject instance;
    return &instance;
}

int32_t VoiceLimitCallbackObject::Set(VoiceLimitCallback callback, void* user)
{
    if (callback == nullptr) {
        kelErr_Notify(KEL_ERR_LEVEL_ERROR, "E08011100:Parameter 'function' is NULL(VoiceLimitCallbackObject::Set)");
        return 0;
    }
    callback_ = callback;
    user_ = user;
    return 1;
}

void VoiceLimitCallbackObject::Callback(const VoiceLimitCallbackInformation* info) const
{
    if (callback_ != nullptr)
        callback_(info, user_);
}

int32_t SetRandomCallback(RandomFunction function, int32_t max, KelError& error)
{
    error = KEL_ERR_NONE;
    if (!RandomFunctionObject::GetInstance()->Set(function, max)) {
        error = KEL_ERR_INVALID_PARAM;
        return 0;
    }
    return 1;
}

int32_t SetVoiceLimitCallback(VoiceLimitCallback callback, void* user, KelError& error)
{
    error = KEL_ERR_NONE;
    if (!VoiceLimitCallbackObject::GetInstance()->Set(callback, user)) {
        error = KEL_ERR_INVALID_PARAM;
        return 0;
    }
    return 1;
}

}  // namespace KelAu

static float _byteRate(const KelAu::StreamSoundLayout& s)
{
    // Every 32 samples take 18 bytes, and the division comes first, dropping a partial block:
    // 48000 x 2 gives 3000 blocks, 54000 bytes a second.
    uint32_t product = s.samplingRate * s.channels;
    return (float)((product / 32u) * 18u);
}

int32_t KelAuUtility::CalcStreamingMinimumBufferSize(int32_t count, const KelAu::StreamSoundLayout* sounds,
                                                     float seconds, KelError& error)
{
    error = KEL_ERR_NONE;
    if (sounds == nullptr) {
        error = KEL_ERR_INVALID_PARAM;
        return 0;
    }
    // The weight grows with the stream count: 1 gives 0.5, 2 gives 1.5, 3 gives 2.0.
    float factor = count > 1 ? (float)(count - 1) * 0.5f + 1.0f : 0.5f;
    float sum = 0.0f;
    for (int32_t i = 0; i < count; i++)
        sum += factor * _byteRate(sounds[i]);
    // Read whatever the count is, hence the need for one record. Two 48000 Hz stereo streams for 2
    // seconds compare 108000 with 162000, then rise to the floor of 262144.
    float first = _byteRate(sounds[0]) * seconds;
    int32_t size = (int32_t)(first > sum ? first : sum);
    int64_t least = (int64_t)(count > 0 ? count : 0) * 131072;
    return size < least ? (int32_t)least : size;
}
