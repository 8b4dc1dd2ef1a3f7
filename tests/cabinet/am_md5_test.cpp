/*
 * Checks the MD5 routines through their context, which is created, fed by any number of sum calls
 * and closed by the result call that leaves the digest in it. A helper runs this sequence with a
 * chosen slice size and returns lower-case hex, so known vectors can be compared however the
 * message is cut. The last tests work on the context directly, for the byte order of the digest
 * and for null arguments.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cabinet/platform/am_md5.h"

namespace {

std::string hex(const uint8_t* d)
{
    // Room for 32 digits and the terminator: byte 15 is printed at offset 30 and its zero lands at
    // 32, while each earlier terminator is overwritten by the next pair.
    char text[33];
    for (int i = 0; i < 16; i++)
        snprintf(text + 2 * i, 3, "%02x", d[i]);
    return text;
}

// Feeds the message in slices of the given size (0: all at once).
std::string digest(const std::string& message, size_t slice)
{
    AM_MD5_CONTEXT c;
    EXPECT_EQ(amMd5SumCreate(&c), 0);
    // The step must not be zero, or the loop below would not advance. An empty message makes no
    // pass at all, so its digest comes from create and result alone.
    if (slice == 0)
        slice = message.size() ? message.size() : 1;
    for (size_t at = 0; at < message.size(); at += slice)
        EXPECT_EQ(amMd5SumGet(&c, (uint32_t)std::min(slice, message.size() - at), message.data() + at), 0);
    EXPECT_EQ(amMd5SumResult(&c), 0);
    return hex(c.digest);
}

struct Md5Case {
    const char* message;
    const char* digest;
};

// RFC 1321's test suite.
const Md5Case kSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(AmMd5, RfcSuiteInAnySlices)
{
    for (const Md5Case& c : kSuite)
        for (size_t slice : {0, 1, 3, 7, 63, 64, 65})
            EXPECT_EQ(digest(c.message, slice), c.digest) << "\"" << c.message << "\" in slices of " << slice;
}

TEST(AmMd5, LongInputAcrossBlockBoundaries)
{
    // One million "a", the classic long vector, fed in 1000-byte slices.
    EXPECT_EQ(digest(std::string(1000000, 'a'), 1000), "7707d6ae4e027c70eea2a935c2296f21");
    // 55, 56 and 64 bytes put the padding's length field in one or two blocks.
    EXPECT_EQ(digest(std::string(56, 'a'), 0), digest(std::string(56, 'a'), 5));
    EXPECT_NE(digest(std::string(55, 'a'), 0), digest(std::string(56, 'a'), 0));
}

TEST(AmMd5, DigestIsStateWordsLeastSignificantByteFirst)
{
    AM_MD5_CONTEXT c;
    amMd5SumCreate(&c);
    amMd5SumGet(&c, 3, "abc");
    amMd5SumResult(&c);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(c.digest[i], (uint8_t)(c.state[i / 4] >> (8 * (i % 4))));
    // The digest of "abc" starts with the bytes 90 01 50 98, which read lowest byte first give
    // 0x98500190.
    EXPECT_EQ(c.state[0], 0x98500190u);
}

TEST(AmMd5, MissingArgumentsAreRefused)
{
    AM_MD5_CONTEXT c;
    EXPECT_EQ(amMd5SumCreate(nullptr), -1);
    amMd5SumCreate(&c);
    EXPECT_EQ(amMd5SumGet(&c, 4, nullptr), -1);
    EXPECT_EQ(amMd5SumResult(nullptr), -1);
}

}  // namespace
