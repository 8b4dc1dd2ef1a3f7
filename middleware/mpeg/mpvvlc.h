// Variable-length-code tables of the MPEG-1 video decoder: every code of the
// macroblock and block layers is read by peeking a fixed number of bits and
// looking the window up here.
#pragma once
#include <cstdint>

// Built by MPVVLC_Init (see the entry formats in mpvvlc.cpp).
extern uint16_t mpvvlt_mbai_i_0[256];
extern uint16_t mpvvlt_mbai_i_1[64];
extern uint16_t mpvvlt_mbai_p_0[128];
extern uint16_t mpvvlt_mbai_p_1[32];
extern uint16_t mpvvlt_mbai_b_0[128];
extern uint16_t mpvvlt_mbai_b_1[32];
extern uint16_t mpvvlt_p_mbtype[32];
extern uint16_t mpvvlt_b_mbtype[64];
extern uint16_t mpvvlt_motion_0[128];
extern uint16_t mpvvlt_motion_1[32];
extern uint16_t mpvvlt_cbp[512];
extern uint8_t mpvvlt_y_dcsiz[128];
extern uint8_t mpvvlt_c_dcsiz[128];
extern uint8_t mpvvlt2_y_dcsiz[1024];
extern uint8_t mpvvlt2_c_dcsiz[1024];
extern uint32_t mpvvlt_run_level_8[128];
// Constant tables of the long coefficient codes: low byte run, high byte level.
extern const uint16_t mpvvlt_run_level_4[8];
extern const uint16_t mpvvlt_run_level_2[16];
extern const uint16_t mpvvlt_run_level_1[16];
extern const uint16_t mpvvlt_run_level_0a[16];
extern const uint16_t mpvvlt_run_level_0b[16];
extern const uint16_t mpvvlt_run_level_0c[16];

// Every lookup goes through these; after MPVVLC_Init with a work area the
// small tables point at their copies there.
extern const uint16_t* mpvvlc_mbai_i_0;
extern const uint16_t* mpvvlc_mbai_i_1;
extern const uint16_t* mpvvlc_mbai_p_0;
extern const uint16_t* mpvvlc_mbai_p_1;
extern const uint16_t* mpvvlc_mbai_b_0;
extern const uint16_t* mpvvlc_mbai_b_1;
extern const uint16_t* mpvvlc_p_mbtype;
extern const uint16_t* mpvvlc_b_mbtype;
extern const uint16_t* mpvvlc_motion_0;
extern const uint16_t* mpvvlc_motion_1;
extern const uint16_t* mpvvlc_cbp;
extern const uint8_t* mpvvlc_y_dcsiz;
extern const uint8_t* mpvvlc_c_dcsiz;
extern const uint8_t* mpvvlc2_y_dcsiz;
extern const uint8_t* mpvvlc2_c_dcsiz;
extern const uint32_t* mpvvlc_run_level_8;
extern const uint16_t* mpvvlc_run_level_4;
extern const uint16_t* mpvvlc_run_level_2;
extern const uint16_t* mpvvlc_run_level_1;
extern const uint16_t* mpvvlc_run_level_0a;
extern const uint16_t* mpvvlc_run_level_0b;
extern const uint16_t* mpvvlc_run_level_0c;

// Bytes of work area MPVVLC_Init fills with its copies.
constexpr int MPVVLC_WORK_SIZE = 1456;
// The video decoder handle size and alignment the library is built with.
constexpr int MPVDEC_OBJ_SIZE = 8192;
constexpr int MPVDEC_OBJ_ALIGN = 128;

// Builds every table, points the lookups at them and, when work is not null,
// copies the small tables into the first MPVVLC_WORK_SIZE bytes of work.
void MPVVLC_Init(void* work);
// 0 when the tables have the sizes the lookups index them with.
int MPVVLC_IsVlcSizErr(void);
// 0 when version is "2.059", size the built handle size and alignment 128;
// else -1.
int MPVDEC_CheckVersion(const char* version, int size, int alignment);
