// MD5 digests (RFC 1321) for the release images' segment checks: a context
// takes data in slices of any length and gives the 16-byte digest.
#pragma once
#include <cstdint>

struct AM_MD5_CONTEXT {
    uint32_t state[4];
    uint32_t count[2];       // bytes given so far, low word first
    uint32_t bufferedCount;  // bytes of a partial block waiting in buffer
    uint8_t buffer[128];
    uint8_t digest[16];      // the state words, each least significant byte first
};

// Standard initial state and zero counts; 0 (-1 without a context).
int amMd5SumCreate(AM_MD5_CONTEXT* context);
// Adds length bytes of data; 0 (-1 without a context or data).
int amMd5SumGet(AM_MD5_CONTEXT* context, uint32_t length, const void* data);
// Pads, finishes and stores the digest in context->digest; 0 (-1 without a context).
int amMd5SumResult(AM_MD5_CONTEXT* context);
