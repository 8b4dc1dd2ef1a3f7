// Test-side writer of cue sheet binaries: the top @UTF table with its nested
// "CUE", "SYNTH", "SOUND_ELEMENT", "VOICE_LIMIT_GROUP" and "ISAAC" tables, in
// the column layout the cue sheet readers address by index.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace csbtest {

struct Cue {
    std::string name;
    uint32_t id = 0;
    std::string synth;
    std::string userData;
    uint8_t flags = 0;
};

struct Synth {
    std::string name;
    uint8_t type = 0;      // 0 primitive, 1 complex
    uint8_t playType = 0;  // complex: 0 polyphonic, 1 random, 2 sequential, 3 random without repeat
    std::string sound;     // sound element, or child names each ending in a newline
    bool noSound = false;  // column 3 null
    std::string modac;
    int16_t volume = 1000;
    int16_t pitch = 0;
    uint32_t predelay = 0;
    uint16_t envelope[5] = {};
    uint16_t sustain = 1000;
    uint16_t cutoff16 = 0;
    uint16_t cutoff17 = 0;
    uint8_t filterMode = 2;
    uint16_t dry[8] = {255, 255, 0, 0, 0, 0, 0, 0};
    uint16_t wet[8] = {};
    std::string group;  // empty: null
    uint8_t refusal = 0;
    uint8_t priority = 0;
    uint16_t priorityChangeDelay = 0;
    int8_t priorityChangeAmount = 0;
    // Extended layout (84 columns).
    bool extended = false;
    int16_t pan3d[6] = {};
    uint16_t dryGain[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    uint16_t wetGain[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    uint8_t filter2Type = 0;
    uint16_t filter2[4] = {};
    uint16_t cutoff80[4] = {};
};

struct SoundElement {
    std::string name;
    std::vector<uint8_t> data;
    uint8_t format = 0;
    uint8_t channels = 1;
    uint8_t streaming = 0;
    uint32_t rate = 48000;
    uint32_t samples = 0;
};

struct Group {
    std::string name;
    uint32_t max = 0;
};

struct Point {
    uint16_t in;
    uint16_t out;
};

struct Graph {
    uint8_t type = 0;
    float inMax = 1.0f, inMin = 0.0f, outMax = 1.0f, outMin = 0.0f;
    std::vector<Point> points;
};

struct Modac {
    std::string control;
    std::string pattern;
    uint8_t type = 0;
    std::vector<Graph> graphs;
    uint8_t range = 0;
};

struct Sheet {
    std::vector<Cue> cues;
    std::vector<Synth> synths;
    std::vector<SoundElement> elements;
    std::vector<Group> groups;
    std::vector<Modac> modacs;
    bool withCues = true, withSynths = true, withElements = true, withGroups = true, withModacs = true;
    int cueColumns = 5;      // 3 leaves out user data and flags
    int elementColumns = 7;  // 6 leaves out the sample count
    int synthColumns = 52;   // fewer makes a broken table; extended synths need 84
};

std::vector<uint8_t> CueTable(const Sheet& s);
std::vector<uint8_t> SynthTable(const Sheet& s);
std::vector<uint8_t> ElementTable(const Sheet& s);
std::vector<uint8_t> GroupTable(const Sheet& s);
std::vector<uint8_t> ModacTable(const Sheet& s);
// The top table over the given nested tables (name, bytes).
std::vector<uint8_t> Top(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& tables);
std::vector<uint8_t> Build(const Sheet& s);

// A one-row region table: column 0 the bytes, column 1 the loop flag.
std::vector<uint8_t> RegionTable(const std::vector<std::vector<uint8_t>>& regions, int loopRow = -1);

}  // namespace csbtest
