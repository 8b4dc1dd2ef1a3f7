/* libmpeg2 decoding a stream file held in memory, as a native program of the
 * host, to frames with no output: the other half of the emulator's cost,
 * measured the way the 32-bit benchmark measures libmpeg2 (process CPU time,
 * whole-stream passes until the minimum time has passed).
 *   libmpeg2_native STREAM [MIN_SECONDS]
 * prints one JSON object: fps, frames per pass, passes, accel. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <mpeg2dec/mpeg2.h>

static double cpu_seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static int decode_pass(mpeg2dec_t* dec, uint8_t* data, size_t size)
{
    const mpeg2_info_t* info = mpeg2_info(dec);
    int count = 0;
    mpeg2_buffer(dec, data, data + size);
    for (;;) {
        mpeg2_state_t st = mpeg2_parse(dec);
        if (st == STATE_BUFFER)
            break;
        if ((st == STATE_SLICE || st == STATE_END || st == STATE_INVALID_END) && info->display_fbuf)
            count++;
    }
    return count;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s STREAM [MIN_SECONDS]\n", argv[0]);
        return 2;
    }
    double min_time = argc > 2 ? atof(argv[2]) : 1.0;
    FILE* f = fopen(argv[1], "rb");
    if (!f) {
        perror(argv[1]);
        return 1;
    }
    size_t cap = 1 << 20, size = 0, n;
    uint8_t* data = malloc(cap);
    while ((n = fread(data + size, 1, cap - size, f)) > 0) {
        size += n;
        if (size == cap)
            data = realloc(data, cap *= 2);
    }
    fclose(f);
    uint32_t accel = mpeg2_accel(MPEG2_ACCEL_DETECT);
    mpeg2dec_t* dec = mpeg2_init();
    int frames = decode_pass(dec, data, size); /* warm-up, and the picture count */
    if (frames <= 0) {
        fprintf(stderr, "no pictures decoded\n");
        return 1;
    }
    long passes = 0;
    double start = cpu_seconds(), spent = 0;
    do {
        mpeg2_reset(dec, 1);
        if (decode_pass(dec, data, size) != frames) {
            fprintf(stderr, "a pass decoded a different number of pictures\n");
            return 1;
        }
        passes++;
        spent = cpu_seconds() - start;
    } while (spent < min_time);
    mpeg2_close(dec);
    free(data);
    printf("{\"fps\": %.3f, \"frames\": %d, \"passes\": %ld, \"accel\": %u}\n", (double)frames * (double)passes / spent,
           frames, passes, (unsigned)accel);
    return 0;
}
