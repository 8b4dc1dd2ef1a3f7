// The demonstration mode's task: a recorded play shown as a movie, with the
// play's sound effects started from a recorded list in step with the
// movie's frames. Three demonstrations take turns, one per visit; the
// screen hands over to the ranking when the movie stops or after the mode's
// frame count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/task/ml_task.h"

enum : int {
    DEMO_NUM = 3,
    DEMO_SE_PER_RECORD = 4,
    DEMO_SE_HEADER_SIZE = 12,
};

// One movie frame's sound effects as the sound-list file stores them.
struct DemoSeRecord {
    int32_t id[DEMO_SE_PER_RECORD];  // package << 16 | cue
    float volume[DEMO_SE_PER_RECORD];
    int8_t slot[DEMO_SE_PER_RECORD];  // -1: the first free slot
    int8_t count;                     // 0 to 4
    uint8_t pad[3];
};
static_assert(sizeof(DemoSeRecord) == 40, "40-byte sound record");
static_assert(offsetof(DemoSeRecord, volume) == 16 && offsetof(DemoSeRecord, slot) == 32 &&
                  offsetof(DemoSeRecord, count) == 36,
              "sound record fields");

// Movies by layout (row 0: aspect classes 2 and 4, row 1: the others) and
// demonstration; sound-list file names and sound banks by demonstration.
extern const int32_t demoStSc[2][DEMO_NUM];
extern const char* const demoSEBinName[DEMO_NUM];
extern const int32_t demoSEBank[DEMO_NUM];

// Which demonstration the next visit shows (0, 1, 2).
extern int32_t s_demoCnt;

// The records of a whole sound-list file: the record offset (word 1) and
// count (word 2) are taken only when the header and every record lie
// inside the file; otherwise there are no records. The offset of the first
// record is written to *offset.
int DemoSe_CheckList(const uint8_t* data, unsigned size, unsigned* offset);

class CDemo : public MlTask {
public:
    // Movie prepared, the sound list read, lamps, the sound bank requested,
    // the next demonstration chosen.
    explicit CDemo(MlTask* parent);
    // The attract reaction taken down, movie row 0 released, the sound bank
    // freed, the list freed.
    ~CDemo() override;

    void Pre() override {}
    void PreOut() override {}
    // Once the sound bank is in: starts the movie, plays the records of the
    // movie's frames, and asks for the next mode when the movie stops or the
    // mode's frame count is passed.
    void Main() override;
    void MainOut() override {}
    void Draw() override {}
    void DrawOut() override {}
    void Post() override {}
    void PostOut() override {}

    // Empty record list.
    void InitRecSE();
    // Always 0 (nothing asks for them).
    int GetStageNo(int);
    int GetSceneNo(int);

    // Record i of the list (copied out of the file buffer); empty outside.
    DemoSeRecord Record(int i) const;
    // The sound effects of movie frame f, unless f was the last frame played
    // or lies outside the records.
    void ExecRecSE(int f);

    uint32_t demoCounter;
    int32_t demoStarted;
    int32_t lastSeFrame;
    int32_t seRecordCount;
    const uint8_t* seRecords;
    uint8_t* seFileData;
    int32_t seBank;
    int32_t demoNo;  // the demonstration this visit shows

private:
    void _readList(const char* name);
};

extern CDemo* pDemoMgr;

MlTask* new_Demo(MlTask* parent);
// s_demoCnt while a demonstration screen exists, else -1 (the gun manager's
// playback row).
int Demo_ScreenCounter();
