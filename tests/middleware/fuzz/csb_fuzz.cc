// libFuzzer target: arbitrary bytes set as a cue sheet binary; when the tables
// build, every cue, synth tree, sound element, voice limit group and MODAC
// pattern is queried.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "middleware/audio/kelau_cue_sheet.h"
#include "middleware/fs/kel_file_system.h"

alignas(16) static unsigned char heap_work[1 << 22];

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static _kelheap_struct* heap = kelHeap_CreateNoSerialize(heap_work, (int32_t)sizeof(heap_work));
    static KelAuCueSheetLoc* sheet = [] {
        KelError e;
        KelFs::Initialize(e);
        return KelAuCueSheetLoc::CreateLoc(heap, e);
    }();
    // An exact-size copy, so that a read past the input is caught.
    uint8_t* chunk = static_cast<uint8_t*>(malloc(size ? size : 1));
    if (size)
        memcpy(chunk, data, size);
    KelError e;
    sheet->SetCueSheetBinaryFile(chunk, (uint32_t)size, e);
    if (e == 0) {
        KelAuCueSheet::ControlName names[8];
        int32_t cues = sheet->GetNumberOfCues(e);
        for (int32_t i = 0; i < cues && i < 64; i++) {
            const char* name = sheet->GetCueName(i, e);
            sheet->GetMaxNumberOfVoices(name, e);
            sheet->GetCueModacControlByIndex(i, names, 8, e);
            sheet->GetUserData(name, e);
            sheet->GetLoopFlag(name, e);
            int32_t synth = sheet->GetSynthIndex(name, e);
            KelAuCueSheet::WaveFormInfo info;
            sheet->GetWaveFormInfo(synth, &info, e);
            for (int32_t c = 0; c < sheet->GetNumberOfChildSynth(synth, e) && c < 16; c++)
                sheet->GetChildSynthName(synth, c, e);
            KelAuTblSynItem item;
            if (sheet->GetSynthItemByIndex(synth, &item))
                sheet->GetVlgMaxVoices(item.voiceLimitGroupName);
        }
        for (int32_t i = 0; i < sheet->GetNumberOfModacs(e); i++) {
            float hi, lo;
            sheet->GetModacInputRange(i, &hi, &lo, e);
            KelAuModacPattern* p = sheet->GetModacPattern(i);
            for (uint32_t t = 0; t < 24; t++)
                p->GetValue(0.5f, t);
        }
    }
    sheet->UnsetCueSheetBinaryFile(e);
    free(chunk);
    return 0;
}
