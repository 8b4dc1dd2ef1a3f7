/*
 * Builds playable cues from the rows of a cue sheet and ties their lifetime to it. The creators by
 * name or id look the row up, and all creators pass through _make, where Initialize builds the
 * synth tree and then takes a use count on the sheet. Cues made with the fixed heap kind also
 * enter a global list, which ReleaseCueSheet walks to detach them when their sheet goes away. A
 * detached cue still exists, without sheet or synth, until its Destroy is called.
 */
#include "middleware/audio/kelau_cue.h"

#include "middleware/audio/kelau_cue_sheet.h"
#include "middleware/audio/kelau_obj.h"
#include "middleware/audio/kelau_synth.h"
#include "middleware/audio/kelsr_vocreg.h"

static KelListItem* _cueHead = nullptr;
static KelListItem* _cueTail = nullptr;

static intptr_t _text(const char* s) { return (intptr_t)(s != nullptr ? s : ""); }

KelAuCue* KelAuCue::Create(_kelheap_struct* heap, KelAuCueSheet* sheet, const char* cueName, KelError& error)
{
    return KelAuCueLoc::Create(heap, KEL_HEAP_TYPE_FIX, static_cast<KelAuCueSheetLoc*>(sheet), cueName, error);
}

KelAuCue* KelAuCue::CreateById(_kelheap_struct* heap, KelAuCueSheet* sheet, uint32_t id, KelError& error)
{
    return KelAuCueLoc::CreateById(heap, KEL_HEAP_TYPE_FIX, static_cast<KelAuCueSheetLoc*>(sheet), id, error);
}

// Gives back either a fully initialized cue or null with error set. The plain delete on failure is
// enough because Initialize has already undone its own work and the cue has not been listed yet.
KelAuCueLoc* KelAuCueLoc::_make(_kelheap_struct* heap, KelHeapType kind, KelAuCueSheetLoc* sheet,
                                const KelAuTblCueItem* row, const char* allocCode, KelError& error)
{
    KelAuCueLoc* c = new (heap, kind, "AuCue", 4) KelAuCueLoc(heap);
    if (c == nullptr) {
        error = KEL_ERR_NO_MEMORY;
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, allocCode, KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    if (!c->Initialize(sheet, row)) {
        error = KEL_ERR_FAILURE;
        delete c;
        return nullptr;
    }
    return c;
}

// A caller's cue joins the global list so that unloading its sheet finds it.
static KelAuCueLoc* _list(KelAuCueLoc* c, KelHeapType kind)
{
    if (c == nullptr || kind != KEL_HEAP_TYPE_FIX)
        return c;
    KelAuObjLoc::InstallCueSheetReleaseHandlers();
    kelSrList_InsertHead(_cueHead, _cueTail, c);
    return c;
}

KelAuCueLoc* KelAuCueLoc::Create(_kelheap_struct* heap, KelHeapType kind, KelAuCueSheetLoc* sheet,
                                 const char* cueName, KelError& error)
{
    error = KEL_ERR_NONE;
    KelAuTblCueItem row;
    if (sheet == nullptr || cueName == nullptr || !sheet->GetCueItem(cueName, &row)) {
        error = KEL_ERR_FAILURE;
        kelErr_Notify1(KEL_ERR_LEVEL_ERROR, "E08050901A:Not exist cue '%s'", _text(cueName));
        return nullptr;
    }
    KelAuCueLoc* c = _make(heap, kind, sheet, &row, "E08050800A", error);
    // This test must match the one in _list: Destroy relies on listed_ to know whether the cue has
    // to be unlinked from the global list.
    if (c != nullptr)
        c->listed_ = kind == KEL_HEAP_TYPE_FIX;
    return _list(c, kind);
}

KelAuCueLoc* KelAuCueLoc::CreateById(_kelheap_struct* heap, KelHeapType kind, KelAuCueSheetLoc* sheet, uint32_t id,
                                     KelError& error)
{
    error = KEL_ERR_NONE;
    KelAuTblCueItem row;
    if (sheet == nullptr || !sheet->GetCueItemById(id, &row)) {
        error = KEL_ERR_FAILURE;
        kelErr_Notify1(KEL_ERR_LEVEL_ERROR, "E08050902A:Not exist cue id '%d'", (intptr_t)id);
        return nullptr;
    }
    KelAuCueLoc* c = _make(heap, kind, sheet, &row, "E08050801A", error);
    if (c != nullptr)
        c->listed_ = kind == KEL_HEAP_TYPE_FIX;
    return _list(c, kind);
}

KelAuCueLoc* KelAuCueLoc::Create(_kelheap_struct* heap, KelHeapType kind, KelAuCueSheetLoc* sheet,
                                 const KelAuTblCueItem* row, KelError& error)
{
    error = KEL_ERR_NONE;
    return _make(heap, kind, sheet, row, "E08050801A", error);
}

int32_t KelAuCueLoc::Initialize(KelAuCueSheetLoc* sheet, const KelAuTblCueItem* row)
{
    KelAuTblSynItem synth;
    if (!sheet->GetSynthItem(row->synthName, &synth)) {
        kelErr_Notify1(KEL_ERR_LEVEL_ERROR, "E06072604:Can't find synthesizer '%s'", _text(row->synthName));
        Finalize();
        return 0;
    }
    if (synth.soundElementOrChildren == nullptr) {
        kelErr_Notify1(KEL_ERR_LEVEL_WARNING, "W08042101A:This synthesizer '%s' has no sound.", _text(synth.name));
        Finalize();
        return 0;
    }
    KelAuSynth::ConfigParameter config = {heap_, sheet, &synth, nullptr};
    synth_ = KelAuSynth::Create(config);
    if (synth_ == nullptr) {
        kelErr_Notify(KEL_ERR_LEVEL_ERROR, "E06060809:Can't create synthesizer.");
        Finalize();
        return 0;
    }
    // The sheet is stored and counted only once nothing can fail any more. On the earlier exits
    // sheet_ is still null, so Finalize does not take away a count that was never added.
    sheet_ = sheet;
    row_ = *row;
    sheet_->CountUp();
    return 1;
}

// Clears both pointers as it goes, so a second call does nothing. A cue detached by
// ReleaseCueSheet and destroyed later therefore counts its sheet down once.
void KelAuCueLoc::Finalize()
{
    if (sheet_ != nullptr)
        sheet_->CountDown();
    sheet_ = nullptr;
    if (synth_ != nullptr)
        synth_->Destroy();
    synth_ = nullptr;
}

void KelAuCueLoc::Destroy(KelError& error)
{
    error = KEL_ERR_NONE;
    if (listed_) {
        // The count starts at 1 for the creator, so 2 or more means something else still holds
        // this cue and has to release it before the memory goes.
        if (useCount_ > 1) {
            kelErr_Notify(KEL_ERR_LEVEL_WARNING, "W08050801A:This cue is still used.");
            KelAuObjLoc::SearchAndReleaseCue(this);
        }
        kelSrList_Remove(_cueHead, _cueTail, this);
    }
    Finalize();
    delete this;
}

void KelAuCueLoc::ReleaseCueSheet(KelAuCueSheetLoc* sheet)
{
    // Finalize leaves the list links alone, so the walk can go on through i->next and the cue
    // remains listed for its own Destroy to unlink.
    for (KelListItem* i = _cueHead; i != nullptr; i = i->next) {
        KelAuCueLoc* c = static_cast<KelAuCueLoc*>(i);
        if (c->sheet_ != sheet)
            continue;
        c->Finalize();
    }
}

KelAuCueLoc* KelAuCueLoc::GetFirstListed()
{
    return static_cast<KelAuCueLoc*>(_cueHead);
}

KelAuSynth* KelAuCueLoc::SearchSynthById(uint32_t id)
{
    return synth_ != nullptr ? synth_->SearchSynthById(id) : nullptr;
}
