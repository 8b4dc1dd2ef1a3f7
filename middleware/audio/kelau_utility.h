// Process-wide hooks of the cue-based audio (the random function and the
// voice-limit callback) and the streaming buffer size helper.
#pragma once
#include <cstdint>

#include "middleware/base/kel_error.h"

namespace KelAu {

typedef int32_t (*RandomFunction)(int32_t max);

// What the voice-limit callback is told: kind 0 when a voice limit group
// refuses or replaces a voice, 1 when the renderer has no free register.
struct VoiceLimitCallbackInformation {
    int32_t kind;
    const char* requestingSynthName;
    const char* givingWaySynthName;
};
typedef void (*VoiceLimitCallback)(const VoiceLimitCallbackInformation* info, void* user);

// The draw is function(max): a value from 0 to max.
class RandomFunctionObject {
public:
    static RandomFunctionObject* GetInstance();
    static int32_t DefaultRandomFunction(int32_t max);
    // Refuses a null function or a max not above 0 (reported, nothing changed).
    int32_t Set(RandomFunction function, int32_t max);
    int32_t Draw() const { return function_(max_); }
    RandomFunction GetFunction() const { return function_; }
    int32_t GetMax() const { return max_; }

private:
    RandomFunctionObject() = default;
    RandomFunction function_ = &DefaultRandomFunction;
    int32_t max_ = 0x7FFFFFFF;
};

class VoiceLimitCallbackObject {
public:
    static VoiceLimitCallbackObject* GetInstance();
    // Refuses a null callback (reported, nothing changed).
    int32_t Set(VoiceLimitCallback callback, void* user);
    // Calls the callback when one is set.
    void Callback(const VoiceLimitCallbackInformation* info) const;
    int32_t IsSet() const { return callback_ != nullptr; }

private:
    VoiceLimitCallbackObject() = default;
    VoiceLimitCallback callback_ = nullptr;
    void* user_ = nullptr;
};

// The first two fields are not read; only rate x channels is used.
struct StreamSoundLayout {
    uint32_t reserved0;
    uint32_t reserved1;
    uint32_t samplingRate;
    uint32_t channels;
};
static_assert(sizeof(StreamSoundLayout) == 16, "stream layout is four words");

// 1 on success; 0 with error -2 for a refused setting.
int32_t SetRandomCallback(RandomFunction function, int32_t max, KelError& error);
int32_t SetVoiceLimitCallback(VoiceLimitCallback callback, void* user, KelError& error);

}  // namespace KelAu

class KelAuUtility {
public:
    // Stream buffer bytes for count KDX streams played together for the given
    // seconds; at least count x 131072. sounds must hold at least one record.
    static int32_t CalcStreamingMinimumBufferSize(int32_t count, const KelAu::StreamSoundLayout* sounds, float seconds,
                                                  KelError& error);
};
