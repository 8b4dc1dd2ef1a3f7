// The graphics layer's wrappers of the model library's objects and motions,
// and the model draw settings every model draw passes on: draw type, 64-bit
// draw flag, duplicate, calculate-matrix, CS and view-clipping flags, with the
// draw statistics summed over everything drawn.
#pragma once

#include <cstdint>

#include "model/DrawObj/nndrawobject.h"

// Each setter keeps the bits of mask and ORs value in.
uint32_t HyNnObjectGetDrawType();
void HyNnObjectSetDrawType(uint32_t mask, uint32_t value);
uint64_t HyNnObjectGetDrawFlag();
void HyNnObjectSetDrawFlag(uint64_t mask, uint64_t value);
uint32_t HyNnObjectGetDuplicateFlag();
void HyNnObjectSetDuplicateFlag(uint32_t flag);
uint32_t HyNnObjectGetCalcMtxFlag();
void HyNnObjectSetCalcMtxFlag(uint32_t flag);
uint32_t HyNnObjectGetCsFlag();
// Returns the new value.
uint32_t HyNnObjectSetCsFlag(uint32_t mask, uint32_t value);
uint32_t HyNnGetViewClipping();
// Stores the switch and returns it.
uint32_t HyNnSetViewClipping(uint32_t flag);

// Draw statistics: nine counters summed over draws.
void HyNnResetObjectMeasureParam();
// Copies the counters to a non-null record; returns the record pointer.
NNS_OBJECT_MEASURE* HyNnGetObjectMeasureParam(NNS_OBJECT_MEASURE* measure);
// Counter 4, the vertex indices drawn.
int HyNnGetObjectMeasureNvtx();
// Adds, times times, what a draw of the object with the status list and draw
// type draws; nothing for a null object.
void HyNnAddObjectMeasureParam(const NNS_OBJECT* object, const uint32_t* nodeStatus, uint32_t drawType,
                               int times);
// Adds a non-null record's counters.
void _AddObjectMeasureParam(const NNS_OBJECT_MEASURE* measure);
