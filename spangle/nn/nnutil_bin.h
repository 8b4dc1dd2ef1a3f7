// Model-library files ("NLIF") set up in place: the offset list turns the
// stored offsets into addresses, and the chunk list is searched by tag for the
// records a caller asks for. Every function is bounded by the file's size.
#pragma once

#include <cstdint>

struct NNS_OBJECT;
struct NNS_TEXFILELIST;
struct NNS_MOTION;
struct NNS_CAMERAPTR;
struct NNS_LIGHTPTR;
struct NNS_NODENAMELIST;
struct NNS_MORPHTARGETLIST;

// "NLIF" read as a little-endian word.
inline constexpr uint32_t NNU_BIN_MAGIC = 0x46494C4E;
inline constexpr unsigned NNU_BIN_HEADER_SIZE = 24;

// A chunk tag as stored: its four bytes read as a little-endian word.
constexpr uint32_t NnuBinTag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}

// All take the file's first byte and its size in bytes. A file that does not
// begin with "NLIF" is left alone and its first word returned. A file whose
// header, offset list, listed words or records do not lie within size bytes
// (or are not 4-byte aligned) is refused with a message before anything is
// written: nothing is relocated or stored, and 0 is returned. A chunk list
// that runs past the file ends the walk with a message. Otherwise the result
// is the number of records stored. Out arguments may be null unless stated.
//
// Relocating forms: each file must go through exactly one of them.
int nnuBinSetUpObject(NNS_OBJECT** object, NNS_TEXFILELIST** texfiles, void* file, unsigned size);
// Any node, morph, material or camera motion; the last one wins.
int nnuBinSetUpMotion(NNS_MOTION** motion, void* file, unsigned size);
int nnuBinSetUpMorphMotion(NNS_MOTION** motion, void* file, unsigned size);
// The first material motion; a null out argument returns 0 and touches nothing.
int nnuBinSetUpMaterialMotion(NNS_MOTION** motion, void* file, unsigned size);
// Returns at the first camera motion; the camera pointer is stored only when
// it comes before it.
int nnuBinSetUpCameraMotion(NNS_CAMERAPTR** camera, NNS_MOTION** motion, void* file, unsigned size);
int nnuBinSetUpCameraPtr(NNS_CAMERAPTR** camera, void* file, unsigned size);
int nnuBinSetUpLightMotion(NNS_LIGHTPTR** light, NNS_MOTION** motion, void* file, unsigned size);
int nnuBinSetUpLightPtr(NNS_LIGHTPTR** light, void* file, unsigned size);
// names must not be null (0 otherwise); it is set to null first.
int nnuBinSetUpNodeNameList(NNS_NODENAMELIST** names, void* file, unsigned size);
int nnuBinSetUpMorphTargetList(NNS_MORPHTARGETLIST** targets, void* file, unsigned size);
// Lookups in a file already relocated by one of the forms above.
int nnuBinSetUpNodeNameList2(NNS_NODENAMELIST** names, void* file, unsigned size);
int smpBinSetUpMorphTargetList2(NNS_MORPHTARGETLIST** targets, void* file, unsigned size);

// Applies an offset list (tag, word, count, word, entries) to the block of
// size bytes at base: each listed word has base's address added. A list whose
// entries or words fall outside the block is refused with a message and
// nothing is written; returns 1 when applied, 0 when refused.
int nnuBinResolvePointer(void* base, unsigned size, const void* offsetList, unsigned listSize);

// The kind of file: "NLIF" required (else 0); one chunk gives its tag, none
// gives 0; otherwise the walk stops at the first "NLOB" or at "NEND" and gives
// that tag, or the tag of the last chunk walked. Nothing is written.
uint32_t _nnuBinFileKind(const void* file, unsigned size);
