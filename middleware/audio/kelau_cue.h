// Cues: one row of a cue sheet's cue table made playable, with the synth tree
// of its synth. A cue keeps its sheet in use while it lives; caller-made cues
// sit in a global list so that unloading a sheet can find them.
#pragma once
#include <cstdint>

#include "middleware/audio/kelau_tbl.h"
#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_error.h"
#include "middleware/fs/kelfs_list.h"

class KelAuCueSheet;
class KelAuCueSheetLoc;
class KelAuSynth;

class KelAuCue : public KelAllocator {
public:
    // A caller's cue of the sheet, by cue name or id; null (reported) when
    // the cue is absent or its synth tree cannot be built.
    static KelAuCue* Create(_kelheap_struct* heap, KelAuCueSheet* sheet, const char* cueName, KelError& error);
    static KelAuCue* CreateById(_kelheap_struct* heap, KelAuCueSheet* sheet, uint32_t id, KelError& error);

    virtual void Destroy(KelError& error) = 0;
    virtual ~KelAuCue() {}
    virtual void SetSynth(KelAuSynth* synth) = 0;
    virtual KelAuSynth* GetSynth() = 0;
    virtual void CountUp() = 0;
    // The use count after taking one.
    virtual int32_t CountDown() = 0;
    virtual KelAuCueSheetLoc* GetCueSheet() = 0;
};

class KelAuCueLoc : public KelAuCue, public KelListItem {
public:
    // The fixed heap kind marks a caller's cue, which joins the global list.
    static KelAuCueLoc* Create(_kelheap_struct* heap, KelHeapType kind, KelAuCueSheetLoc* sheet,
                               const char* cueName, KelError& error);
    static KelAuCueLoc* CreateById(_kelheap_struct* heap, KelHeapType kind, KelAuCueSheetLoc* sheet, uint32_t id,
                                   KelError& error);
    // A player's cue from a row it has read: never listed.
    static KelAuCueLoc* Create(_kelheap_struct* heap, KelHeapType kind, KelAuCueSheetLoc* sheet,
                               const KelAuTblCueItem* row, KelError& error);
    // Every listed cue of the sheet drops its synth tree and the sheet.
    static void ReleaseCueSheet(KelAuCueSheetLoc* sheet);
    static KelAuCueLoc* GetFirstListed();

    void Destroy(KelError& error) override;
    ~KelAuCueLoc() override {}
    void SetSynth(KelAuSynth* synth) override { synth_ = synth; }
    KelAuSynth* GetSynth() override { return synth_; }
    void CountUp() override { useCount_++; }
    int32_t CountDown() override { return --useCount_; }
    KelAuCueSheetLoc* GetCueSheet() override { return sheet_; }

    // The synth of that id in the tree; null without a synth.
    KelAuSynth* SearchSynthById(uint32_t id);
    const char* GetName() const { return row_.name; }
    uint32_t GetId() const { return row_.id; }
    const char* GetSynthName() const { return row_.synthName; }
    const char* GetUserData() const { return row_.userData; }
    uint8_t GetFlags() const { return row_.flags; }
    int32_t GetUseCount() const { return useCount_; }
    int32_t IsListed() const { return listed_; }

private:
    explicit KelAuCueLoc(_kelheap_struct* heap) : heap_(heap) {}
    static KelAuCueLoc* _make(_kelheap_struct* heap, KelHeapType kind, KelAuCueSheetLoc* sheet,
                              const KelAuTblCueItem* row, const char* allocCode, KelError& error);
    int32_t Initialize(KelAuCueSheetLoc* sheet, const KelAuTblCueItem* row);
    void Finalize();

    _kelheap_struct* heap_;
    KelAuTblCueItem row_ = {};
    KelAuCueSheetLoc* sheet_ = nullptr;
    KelAuSynth* synth_ = nullptr;
    int32_t useCount_ = 1;
    int32_t listed_ = 0;
};
