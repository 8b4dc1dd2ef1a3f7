/*
 * Keeps named integers in a fixed table that is searched from the front. KELCFG_Init clears the
 * table and opens it, and until then, or after KELCFG_Finish, reads and writes return -1. An entry
 * is free while its key is empty, and there is no call to remove a single one.
 */
#include "middleware/kdx/kel_cfg.h"

#include <cstring>

#include "middleware/kdx/kel_crw.h"

enum { KELCFG_KEY_LEN = 12, KELCFG_NUM_ENTRY = 16 };

struct KELCFG_ENTRY {
    char key[KELCFG_KEY_LEN];  // zero-padded; not terminated at full length
    int32_t value;
};
static_assert(sizeof(KELCFG_ENTRY) == 16, "configuration entry is 16 bytes");

static const char kelcfg_build[] = "\nKEL CFG/VARENHOLT_JR Ver.1.03 Build:Dec  3 2007 15:35:30\n";
static const char* kelcfg_version = nullptr;

static KELCFG_ENTRY kelcfg_table[KELCFG_NUM_ENTRY];
static KELCFG_ENTRY* kelcfg_current = nullptr;
static int32_t kelcfg_count = 0;

void KELCFG_Init(void)
{
    kelcfg_version = kelcfg_build;
    memset(kelcfg_table, 0, sizeof(kelcfg_table));
    kelcfg_current = kelcfg_table;
    kelcfg_count = KELCFG_NUM_ENTRY;
}

void KELCFG_Finish(void)
{
    kelcfg_current = nullptr;
    kelcfg_count = 0;
}

// Takes the first free entry without looking for the key, so writing a key twice uses two entries
// and KELCFG_Read returns the older value.
int32_t KELCFG_Write(const char* key, int32_t value)
{
    if (kelcfg_current == nullptr)
        return -1;
    // An empty key would leave its entry looking free: refuse it.
    if (key == nullptr || key[0] == '\0')
        return -3;
    for (int32_t i = 0; i < kelcfg_count; i++) {
        KELCFG_ENTRY* e = &kelcfg_current[i];
        if (e->key[0] != '\0')
            continue;
        KELCRW_Strncpy(e->key, KELCFG_KEY_LEN, key, KELCFG_KEY_LEN);
        e->value = value;
        return 0;
    }
    return -2;
}

int32_t KELCFG_Read(const char* key, int32_t* value)
{
    if (kelcfg_current == nullptr)
        return -1;
    if (key == nullptr || key[0] == '\0')
        return -3;
    for (int32_t i = 0; i < kelcfg_count; i++) {
        const KELCFG_ENTRY* e = &kelcfg_current[i];
        // The comparison stops at 12 characters because a full-length key has no terminator; a
        // 14-character key is therefore stored and found by its first 12.
        if (e->key[0] != '\0' && strncmp(e->key, key, KELCFG_KEY_LEN) == 0) {
            if (value)
                *value = e->value;
            return 0;
        }
    }
    return -3;
}

const char* KELCFG_GetVersion(void) { return kelcfg_version; }
