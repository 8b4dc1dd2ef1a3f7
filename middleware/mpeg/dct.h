// Inverse DCT of the MPEG-1 video decoder: 8x8 blocks of 16-bit coefficients
// to 16-bit samples in fixed point, with a DC-only fast path.
#pragma once

// Transforms one block (64 values, natural order). count is the block
// decoder's coefficient count: 0 means only the DC term is present. The
// output block also holds the values between the two passes, so input and
// output may be the same block.
void DCT_IsseTrans(const short* input, short* output, int count);
void DCT_IsseInit(void);
// The 8-wide form: the same arithmetic and results, every row through the row
// pass (the form above leaves rows of zeros out); never installed because
// UTY_SupportSse2 answers 0.
void DCT_Isse2Trans(const short* input, short* output, int count);
void DCT_Isse2Init(void);

// Fixed answers about the processor, not tests of it.
int UTY_SupportSse2(void);
int UTY_SupportSse(void);
int UTY_SupportMmx(void);
