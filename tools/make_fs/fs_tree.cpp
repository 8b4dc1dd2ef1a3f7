#include "tools/make_fs/fs_tree.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "model/Camera/nncamera.h"
#include "model/Node/nnmotion.h"
#include "spangle/kernel/hy_spk_primitive.h"
#include "tests/common/bank_builder.h"
#include "tests/game/bg_mesh_writer.h"
#include "tests/graphics/nn_chunk_image.h"
#include "tests/graphics/nn_model_file.h"
#include "tests/utility/vuzurara/ack_data_writer.h"
#include "tools/make_fs/fs_media.h"

namespace makefs {

namespace {

// 3 x 5 glyphs, one row per 3 bits (top row first), for the label text.
struct Glyph {
    char c;
    uint8_t rows[5];
};
const Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'/', {1, 1, 2, 4, 4}}, {'.', {0, 0, 0, 0, 2}},
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}},
    {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}},
    {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}},
    {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
};

}  // namespace

const uint8_t* GlyphRows(char c) {
    for (const Glyph& g : kGlyphs) {
        if (g.c == c) {
            return g.rows;
        }
    }
    return nullptr;
}

namespace {

int intProp(const EntryRow& row, const char* key, int fallback) {
    auto it = row.props.find(key);
    return it == row.props.end() ? fallback : std::atoi(it->second.c_str());
}

// "a,b,c" as numbers; empty when absent.
std::vector<int32_t> listProp(const EntryRow& row, const char* key) {
    std::vector<int32_t> out;
    auto it = row.props.find(key);
    if (it == row.props.end()) {
        return out;
    }
    size_t start = 0;
    const std::string& s = it->second;
    while (start <= s.size()) {
        const size_t comma = s.find(',', start);
        const std::string part = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!part.empty()) {
            out.push_back(int32_t(std::atoi(part.c_str())));
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return out;
}

// A whole effect chunk as the writer lays it out.
std::vector<uint8_t> effectChunk(const ackw::Image& image) {
    std::vector<uint8_t> bytes(image.bytes);
    std::memcpy(bytes.data(), image.words.data(), image.bytes);
    return bytes;
}

// Effect data of textured quads: each item trunk:life[:slot[:size]] of the
// "quads" property makes that trunk one branch, started with it, of one
// square quad of half side `size` (default the "size" property, else 1)
// in the x-y plane of the trunk's place, textured from resource slot
// `slot` (default 0), living `life` frames (-1 for ever; the trunk ends
// with it). Trunks not named are empty slots. With face=camera each quad
// turns to face the camera wherever its place looks (an effect on a floor
// seen from above shows whole rather than edge-on). False for an item or a
// face that does not read.
bool quadEffect(const EntryRow& row, ackw::Effect* effect) {
    const float defaultSize = float(intProp(row, "size", 1));
    auto face = row.props.find("face");
    if (face != row.props.end() && face->second != "camera") {
        return false;
    }
    auto it = row.props.find("quads");
    if (it == row.props.end()) {
        return true;
    }
    std::string list = it->second;
    size_t start = 0;
    while (start < list.size()) {
        const size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? list.size() : comma + 1;
        int trunk = -1, slot = 0;
        float life = 0, size = defaultSize;
        if (std::sscanf(item.c_str(), "%d:%f:%d:%f", &trunk, &life, &slot, &size) < 2 || trunk < 0 || trunk > 255 ||
            slot < 0 || size <= 0) {
            return false;
        }
        ackw::Leaf quad;
        quad.resourceKind = 8;
        quad.drawType = SPK_PRIM_BLEND_ALPHA;
        quad.lifeMin = life;
        quad.halfWidth = size;
        quad.halfHeight = size;
        quad.screenRadius = size;
        quad.lists[0] = {slot};
        quad.momLists = {ackw::MomList{}};
        if (face != row.props.end()) {
            // The camera-turn module: its leaf's z axis toward the camera,
            // no offset.
            ackw::Mom turn;
            turn.momentumId = 150;
            turn.param = {0, 0, 0};
            quad.momLists[0].moms = {turn};
        }
        ackw::Branch branch;
        branch.flags = 0x1;
        branch.leaves = {quad};
        if (effect->trunks.size() <= size_t(trunk)) {
            ackw::Trunk empty;
            empty.present = false;
            effect->trunks.resize(size_t(trunk) + 1, empty);
        }
        effect->trunks[size_t(trunk)] = ackw::Trunk{};
        effect->trunks[size_t(trunk)].branches = {branch};
    }
    return true;
}

// One colour written RRGGBB into `rgb` (0xRRGGBB); false when it does not
// read.
bool hexColour(const std::string& item, uint32_t* rgb) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(item.c_str(), &end, 16);
    if (item.size() != 6 || *end != '\0') {
        return false;
    }
    *rgb = uint32_t(v);
    return true;
}

// A resource package of one-colour textures, one per colour of the
// "colours" property (RRGGBB, opaque), in slot order; one white texture
// without it. False for a colour that does not read.
bool colourPackage(const EntryRow& row, ackw::Package* package) {
    std::vector<uint32_t> colours;
    auto it = row.props.find("colours");
    const std::string list = it == row.props.end() ? "FFFFFF" : it->second;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        uint32_t rgb = 0;
        if (!hexColour(item, &rgb)) {
            return false;
        }
        colours.push_back(0xFF000000u | rgb);
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    for (uint32_t argb : colours) {
        std::vector<uint8_t> dds = bankbuild::ddsTexture(4, 4, std::vector<uint32_t>(16, argb));
        dds.resize((dds.size() + 3) & ~size_t(3), 0);
        ackw::Resource texture;
        texture.magic = "DDS ";
        texture.payload.resize(dds.size() / 4);
        std::memcpy(texture.payload.data(), dds.data(), dds.size());
        package->resources.push_back(texture);
    }
    return true;
}

std::string labelOf(int bank, int entry) {
    return "B" + std::to_string(bank) + " E" + std::to_string(entry);
}

// A glyph atlas: the characters of its "glyphs" property ('_' a blank) in
// cells of kGlyphCell pixels along the top row, then a labelled cell of
// kAtlasLabelW x kGlyphCell for each entry of its "labels" property, four a
// row. Crop 1 + i is glyph i, crop 1 + glyphs + j label j.
constexpr unsigned kGlyphCell = 32;
constexpr unsigned kAtlasLabelW = 128;
constexpr unsigned kAtlasLabelsARow = 4;

struct Atlas {
    std::string glyphs;
    std::vector<int32_t> labels;
    unsigned w = 0, h = 0;
};

Atlas atlasOf(const EntryRow& row) {
    Atlas a;
    auto it = row.props.find("glyphs");
    a.glyphs = it == row.props.end() ? "" : it->second;
    a.labels = listProp(row, "labels");
    const unsigned rows = unsigned(a.labels.size() + kAtlasLabelsARow - 1) / kAtlasLabelsARow;
    a.w = 1;
    while (a.w < std::max<unsigned>(unsigned(a.glyphs.size()) * kGlyphCell, kAtlasLabelsARow * kAtlasLabelW)) {
        a.w *= 2;
    }
    a.h = 1;
    while (a.h < kGlyphCell * (1 + rows)) {
        a.h *= 2;
    }
    return a;
}

std::vector<uint32_t> atlasPicture(int bank, const Atlas& a) {
    std::vector<uint32_t> px(size_t(a.w) * a.h, 0xFF202020u);
    for (size_t i = 0; i < a.glyphs.size(); i++) {
        const uint8_t* rows = GlyphRows(a.glyphs[i]);
        constexpr unsigned scale = 5;
        const unsigned x0 = unsigned(i) * kGlyphCell + (kGlyphCell - 3 * scale) / 2;
        const unsigned y0 = (kGlyphCell - 5 * scale) / 2;
        for (unsigned gy = 0; rows != nullptr && gy < 5 * scale; gy++) {
            for (unsigned gx = 0; gx < 3 * scale; gx++) {
                if (rows[gy / scale] >> (2 - gx / scale) & 1) {
                    px[size_t(y0 + gy) * a.w + x0 + gx] = 0xFFFFFFFFu;
                }
            }
        }
    }
    for (size_t j = 0; j < a.labels.size(); j++) {
        const std::vector<uint32_t> label = LabelPicture(bank, a.labels[j], kAtlasLabelW, kGlyphCell);
        const unsigned x0 = unsigned(j % kAtlasLabelsARow) * kAtlasLabelW;
        const unsigned y0 = unsigned(1 + j / kAtlasLabelsARow) * kGlyphCell;
        for (unsigned y = 0; y < kGlyphCell; y++) {
            std::memcpy(&px[size_t(y0 + y) * a.w + x0], &label[size_t(y) * kAtlasLabelW], kAtlasLabelW * 4);
        }
    }
    return px;
}

std::vector<cstest::Crop> atlasCrops(const Atlas& a) {
    std::vector<cstest::Crop> crops;
    const float w = float(a.w), h = float(a.h);
    for (size_t i = 0; i < a.glyphs.size(); i++) {
        const float x = float(i * kGlyphCell);
        crops.push_back({int32_t(1 + i), x / w, 0.0f, (x + kGlyphCell) / w, kGlyphCell / h});
    }
    for (size_t j = 0; j < a.labels.size(); j++) {
        const float x = float((j % kAtlasLabelsARow) * kAtlasLabelW);
        const float y = float((1 + j / kAtlasLabelsARow) * kGlyphCell);
        crops.push_back({int32_t(1 + a.glyphs.size() + j), x / w, y / h, (x + kAtlasLabelW) / w, (y + kGlyphCell) / h});
    }
    return crops;
}

// "a-b" or "a" as the numbers a to b; empty when it does not read.
std::vector<int32_t> rangeProp(const EntryRow& row, const char* key) {
    auto it = row.props.find(key);
    if (it == row.props.end()) {
        return {};
    }
    int a = 0, b = 0;
    const int n = std::sscanf(it->second.c_str(), "%d-%d", &a, &b);
    if (n < 1 || a < 0 || (n == 2 && b < a)) {
        return {};
    }
    std::vector<int32_t> out;
    for (int v = a; v <= (n == 2 ? b : a); v++) {
        out.push_back(v);
    }
    return out;
}

// Adds the "glyph" items' character cells to a one-cell scene of `banks`
// banks (see cellSceneOf): each a cell of its own, animated by its bank
// alone, which no longer animates the first cell. False when an item, its
// bank, the atlas or a character does not read.
bool glyphCells(const EntryRow& row, const BankRows& rows, int banks, cstest::Scene* out) {
    auto texture = rows.entries.find(intProp(row, "atlas", -1));
    if (texture == rows.entries.end() || texture->second.kind != "HTEX") {
        return false;
    }
    const std::string glyphs = atlasOf(texture->second).glyphs;
    const int gw = intProp(row, "gw", int(kGlyphCell)), gh = intProp(row, "gh", int(kGlyphCell));
    cstest::Family& family = out->families[0];
    std::set<int> glyphBanks;
    const std::string& list = row.props.at("glyph");
    for (size_t start = 0; start < list.size();) {
        const size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? list.size() : comma + 1;
        int b = 0, x = 0, y = 0, used = 0;
        if (std::sscanf(item.c_str(), "%d:%d:%d:%n", &b, &x, &y, &used) != 3 || used == 0 || b < 0 || b >= banks) {
            return false;
        }
        const std::string chars = item.substr(size_t(used));
        if (chars.empty()) {
            return false;
        }
        // The new cell: a sibling after the last one, its face showing the
        // characters' crops in order.
        const int32_t index = int32_t(family.casts.size());
        family.casts.back().next = index;
        cstest::Cast cast = family.casts.back();
        cast.matrix = index + 1;
        cast.face = index;
        cast.next = -1;
        family.casts.push_back(cast);
        cstest::Face face = family.faces.back();
        face.matrix = index;
        face.w = gw;
        face.h = gh;
        std::memset(face.corners, 255, sizeof(face.corners));
        face.patterns.clear();
        for (char c : chars) {
            const size_t at = glyphs.find(c);
            if (at == std::string::npos) {
                return false;
            }
            face.patterns.push_back({0, uint16_t(1 + at)});
        }
        family.faces.push_back(face);
        cstest::Bank& bank = out->banks[size_t(b)];
        if (!glyphBanks.count(b)) {
            bank.motions.clear();
            glyphBanks.insert(b);
        }
        cstest::Motion m;
        m.id = index + 1;
        m.tracks[cstest::T_POS_X].keys = {cstest::fkey(2, float(x), 0)};
        m.tracks[cstest::T_POS_Y].keys = {cstest::fkey(2, float(y), 0)};
        m.tracks[cstest::T_HIDE].keys = {cstest::ikey(2, 0, 0)};
        for (size_t k = 0; k < chars.size(); k++) {
            m.tracks[cstest::T_PATTERN].keys.push_back(cstest::ikey(2, int32_t(k), int32_t(k)));
        }
        bank.motions.push_back(m);
    }
    return true;
}

// The scene of a cell row: one cell over the layout whose animation banks
// each run `frames` frames (the last count repeats for further banks).
// Beside x, y, w, h and rgba (the colour every corner multiplies the
// picture by):
//   atlas=e glyph=b:x:y:chars,..  a character cell of gw x gh (default 32)
//                at (x, y) for each item, animated by bank b alone: at
//                frame k it shows the k-th of its characters ('_' a blank)
//                from the glyph atlas of entry e of the bank, so a bank's
//                frame picks a letter or digit (a ranking row's name and
//                score); the first cell is animated by the banks no item
//                names;
//   crops=a[-b]  the cell shows crop a (to b) of picture 0 (default crop 1);
//   show=s       bank s + k shows the k-th of those crops, every other bank
//                the first;
//   place=b:x:y,..  only these banks place the cell, each at its (x, y);
//                the others leave the place a bank computed before them
//                (a placement bank, then a content bank that animates);
//   fill=left|right  the cell's drawn width follows the frame: nothing at
//                frame 0, w at the bank's end, growing from its left edge
//                or from its right one (a gauge whose fill is its frame);
//   fade=f       banks below f hold the cell clear, bank f fades it in
//                over its frames, later banks show it whole.
// False when a property does not read.
bool cellSceneOf(const EntryRow& row, const BankRows& rows, cstest::Scene* out) {
    using cstest::fkey;
    std::vector<int32_t> frames = listProp(row, "frames");
    if (frames.empty()) {
        frames.push_back(60);
    }
    const int banks = intProp(row, "banks", int(frames.size()));
    bankbuild::Cell cell{float(intProp(row, "x", 320)), float(intProp(row, "y", 240)), intProp(row, "w", 256),
                         intProp(row, "h", 64)};
    const std::vector<int32_t> rgba = listProp(row, "rgba");
    for (auto& corner : cell.corners) {
        for (size_t k = 0; k < 4 && k < rgba.size(); k++) {
            corner[k] = uint8_t(std::clamp(rgba[k], 0, 255));
        }
    }
    std::vector<int32_t> crops = row.props.count("crops") ? rangeProp(row, "crops") : std::vector<int32_t>{1};
    if (crops.empty()) {
        return false;
    }
    cell.crop = uint16_t(crops[0]);
    *out = bankbuild::cellScene({cell}, frames, banks);
    cstest::Face& face = out->families[0].faces[0];
    face.patterns.clear();
    for (int32_t c : crops) {
        face.patterns.push_back({0, uint16_t(c)});
    }
    const int show = intProp(row, "show", -1);
    std::map<int, std::pair<float, float>> places;
    if (row.props.count("place")) {
        std::string list = row.props.at("place");
        for (size_t start = 0; start < list.size();) {
            const size_t comma = list.find(',', start);
            const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            start = comma == std::string::npos ? list.size() : comma + 1;
            int b = 0;
            float x = 0, y = 0;
            if (std::sscanf(item.c_str(), "%d:%f:%f", &b, &x, &y) != 3 || b < 0 || b >= banks) {
                return false;
            }
            places[b] = {x, y};
        }
    }
    const std::string fill = row.props.count("fill") ? row.props.at("fill") : "";
    if (!fill.empty() && fill != "left" && fill != "right") {
        return false;
    }
    const int fade = intProp(row, "fade", -1);
    if (row.props.count("glyph") && !glyphCells(row, rows, banks, out)) {
        return false;
    }
    for (int b = 0; b < banks; b++) {
        cstest::Bank& bank = out->banks[size_t(b)];
        if (bank.motions.empty() || bank.motions[0].id != 1) {
            continue;  // a glyph cell's bank
        }
        cstest::Motion& m = bank.motions[0];
        const int32_t end = bank.end;
        if (show >= 0 && b >= show && size_t(b - show) < crops.size()) {
            m.tracks[cstest::T_PATTERN].keys = {cstest::ikey(2, b - show, 0)};
        }
        if (!places.empty()) {
            auto at = places.find(b);
            if (at == places.end()) {
                m.tracks[cstest::T_POS_X].keys.clear();
                m.tracks[cstest::T_POS_Y].keys.clear();
            } else {
                m.tracks[cstest::T_POS_X].keys = {fkey(2, at->second.first, 0)};
                m.tracks[cstest::T_POS_Y].keys = {fkey(2, at->second.second, 0)};
            }
        }
        if (!fill.empty()) {
            // Linear keys from frame 0 to the bank's end.
            m.tracks[cstest::T_SCALE_X].keys = {fkey(1, 0.0f, 0), fkey(1, 1.0f, end)};
            if (fill == "right") {
                m.tracks[cstest::T_POS_X].keys = {fkey(1, cell.x + float(cell.w), 0), fkey(1, cell.x, end)};
            }
        }
        if (fade >= 0) {
            const uint8_t from = b > fade ? 255 : 0, to = b < fade ? 0 : 255;
            m.tracks[cstest::T_COLOR].keys = {cstest::ckey(1, 255, 255, 255, from, 0),
                                              cstest::ckey(1, 255, 255, 255, to, end)};
        }
    }
    return true;
}

std::vector<uint8_t> entryChunk(int bank, int entry, const EntryRow& row, const BankRows& rows) {
    if (row.kind == "HCSA") {
        cstest::Scene scene;
        return cellSceneOf(row, rows, &scene) ? bankbuild::chunk("HCSA", cstest::sceneBlock(scene))
                                              : std::vector<uint8_t>{};
    }
    if (row.kind == "HCSC" && row.props.count("atlas")) {
        // The crops of the glyph atlas that entry `atlas` of the bank holds.
        auto texture = rows.entries.find(intProp(row, "atlas", -1));
        if (texture == rows.entries.end() || texture->second.kind != "HTEX") {
            return {};
        }
        const cstest::CropList list{0, labelOf(bank, entry), atlasCrops(atlasOf(texture->second))};
        return bankbuild::chunk("HCSC", cstest::cropBlock({list}));
    }
    if (row.kind == "HCSC") {
        // Crop 1 of picture 0 is the whole picture.
        return bankbuild::chunk(
            "HCSC", cstest::cropBlock({cstest::CropList{0, labelOf(bank, entry), {{1, 0.0f, 0.0f, 1.0f, 1.0f}}}}));
    }
    if (row.kind == "HTEX" && (row.props.count("glyphs") || row.props.count("labels"))) {
        const Atlas atlas = atlasOf(row);
        return bankbuild::chunk("HTEX", bankbuild::ddsTexture(atlas.w, atlas.h, atlasPicture(bank, atlas)));
    }
    if (row.kind == "HTEX") {
        const unsigned w = unsigned(intProp(row, "w", 128));
        const unsigned h = unsigned(intProp(row, "h", 32));
        return bankbuild::chunk("HTEX", bankbuild::ddsTexture(w, h, LabelPicture(bank, entry, w, h)));
    }
    if (row.kind == "HNFN") {
        // Digits, capitals and space, with the label as the text line.
        bankbuild::FontLayout font;
        font.chars.push_back(u' ');
        for (char16_t c = u'0'; c <= u'9'; c++) {
            font.chars.push_back(c);
        }
        for (char16_t c = u'A'; c <= u'Z'; c++) {
            font.chars.push_back(c);
        }
        const std::string label = labelOf(bank, entry);
        const std::u16string line(label.begin(), label.end());
        const int lines = intProp(row, "lines", 1);
        return bankbuild::chunk("HNFN", bankbuild::fontArchive(font, std::vector<std::u16string>(size_t(lines), line)));
    }
    if (row.kind == "HMDL") {
        // A jointed figure: a chain of `nodes` nodes one unit apart, node 0
        // drawing an opaque cross of three quads of half side `size`, one in
        // each plane through the centre, so that it shows from any side the
        // game turns it or looks at it (object kind 1: a kind-0 object is
        // skipped by every draw pass). A property at<n>=x,y,z[,t]
        // hangs node n from node 0 at (x, y, z) instead, turned by t (16-bit
        // turn units) about y: the joints the game reads places from. With
        // flat=1 the quad lies level, facing up: ground and roads seen from
        // above. lift=l raises the cross by l: a figure standing on its
        // node 0 whose joints (and the game's hit spheres on them) reach up
        // to about 2 x size; a level one l up (down when negative): a ground
        // below a stage's origin, a sky above it. With depth=1 the quads are
        // tested against the depth of what is drawn (and write theirs): a
        // layer orders its opaque entries by their distance to the camera,
        // not in the game's draw order, so a stage's ground or sky that comes
        // after a figure standing nearer would otherwise cover it.
        const int nodes = intProp(row, "nodes", 1);
        const NNS_VEC3 one = {1, 1, 1};
        std::vector<hytest::NodeSpec> nodeSpecs;
        for (int i = 0; i < nodes; i++) {
            nodeSpecs.push_back({i - 1, {0.0f, i == 0 ? 0.0f : 1.0f, 0.0f}, {0, 0, 0}, one});
            auto at = row.props.find("at" + std::to_string(i));
            if (i > 0 && at != row.props.end()) {
                float v[4] = {0, 0, 0, 0};
                std::sscanf(at->second.c_str(), "%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3]);
                nodeSpecs.back().parent = 0;
                nodeSpecs.back().t = {v[0], v[1], v[2]};
                nodeSpecs.back().r = {0, int32_t(v[3]), 0};
            }
        }
        hytest::ModelFile f;
        const uint32_t c = f.beginChunk("NLOB");
        const bool flat = intProp(row, "flat", 0) != 0;
        const float lift = float(intProp(row, "lift", 0));
        // Red with a green that varies by entry, or colour=RRGGBB.
        NNS_RGBA colour = {1.0f, float((bank * 7 + entry * 13) % 10) / 10.0f, 0.2f, 1.0f};
        auto given = row.props.find("colour");
        uint32_t rgb = 0;
        if (given != row.props.end()) {
            if (!hexColour(given->second, &rgb)) {
                return {};
            }
            colour = {float(rgb >> 16) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, 1.0f};
        }
        f.setRecord(c, hytest::addObject(f, nodeSpecs, 1, true, float(intProp(row, "size", 1)), colour,
                                         -1, false, -1, intProp(row, "depth", 0) != 0, flat ? lift : 0.0f, flat,
                                         true, flat ? 0.0f : lift));
        const std::vector<uint32_t> words = f.build();
        std::vector<uint8_t> body(words.size() * 4);
        std::memcpy(body.data(), words.data(), body.size());
        return bankbuild::chunk("HMDL", body);
    }
    if (row.kind == "HMOT") {
        // A node motion moving node 0 along x over `frames` frames; with
        // walk=d, d along z instead: a walk whose end the game carries on
        // from (it takes the place of a node at the loop's end as the
        // figure's own).
        const float end = float(intProp(row, "frames", 60));
        const bool walk = row.props.count("walk") != 0;
        const std::vector<uint32_t> words =
            hytest::motionFile({{0, {{0, 0}, {end, walk ? float(intProp(row, "walk", 0)) : 1.0f}}}}, 0, end,
                               walk ? NNE_SMOTTYPE_TRANSLATION_Z : NNE_SMOTTYPE_TRANSLATION_X);
        std::vector<uint8_t> body(words.size() * 4);
        std::memcpy(body.data(), words.data(), body.size());
        return bankbuild::chunk("HMOT", body);
    }
    if (row.kind == "HCAM") {
        // A camera at (0, 5, 30) looking at the origin, drifting along x over
        // `frames` frames and repeating.
        using hytest::floatWord;
        const float end = float(intProp(row, "frames", 60));
        hytest::ChunkLayout cam;
        cam.tag = "NLCA";
        cam.words = {NNE_CAMERATYPE_TARGET_UPVECTOR, 2, 0, 0x2000, floatWord(1.3333334f), floatWord(1),
                     floatWord(1000), floatWord(0), floatWord(5), floatWord(30), floatWord(0), floatWord(0),
                     floatWord(0), floatWord(0), floatWord(1), floatWord(0)};
        cam.pointers = {1};
        hytest::ChunkLayout mot;
        mot.tag = "NLMC";
        mot.words = {NNE_MOTIONTYPE_CAMERA | NNE_MOTIONTYPE_REPEAT, floatWord(0), floatWord(end), 1, 5,
                     NNE_SMOTTYPE_TRANSLATION_X, NNE_MOTIONIP_LINEAR | NNE_MOTIONTYPE_REPEAT, 0, floatWord(0),
                     floatWord(end), floatWord(0), floatWord(end), 2, 8, 15, floatWord(0), floatWord(-2),
                     floatWord(end), floatWord(2)};
        mot.pointers = {4, 14};
        hytest::ChunkImage image = hytest::makeChunkImage({cam, mot});
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(image.bytes());
        return bankbuild::chunk("HCAM", std::vector<uint8_t>(bytes, bytes + image.size));
    }
    if (row.kind == "ABDA") {
        ackw::Effect effect;
        return quadEffect(row, &effect) ? effectChunk(ackw::WriteABDA(effect)) : std::vector<uint8_t>{};
    }
    if (row.kind == "ABRS") {
        ackw::Package package;
        return colourPackage(row, &package) ? effectChunk(ackw::WriteABRS(package)) : std::vector<uint8_t>{};
    }
    if (row.kind == "HBCL") {
        // A background collision mesh without objects: it builds, and
        // nothing collides with it.
        return bgmesh::block(bgmesh::Mesh{});
    }
    if (row.kind == "HCCL") {
        // A character's collision data without primitives or node tables:
        // the body header's sizes and counts all 0.
        return bankbuild::chunk("HCCL", std::vector<uint8_t>(16, 0));
    }
    if (row.kind == "HSND") {
        // A cue sheet with one tone per cue id the code plays from the pack.
        std::vector<int32_t> cues = listProp(row, "cues");
        if (cues.empty()) {
            cues.push_back(0);
        }
        return bankbuild::chunk("HSND", SoundPackBody(cues));
    }
    return {};
}

}  // namespace

std::vector<uint32_t> LabelPicture(int bank, int entry, unsigned w, unsigned h) {
    const uint32_t ground = 0xFF000000u | (uint32_t(bank * 97 + 40) & 0xFF) << 16 |
                            (uint32_t(entry * 53 + 80) & 0xFF) << 8 | (uint32_t((bank + entry) * 31 + 120) & 0xFF);
    std::vector<uint32_t> px(size_t(w) * h, ground);
    // A white frame, then the label in white at the largest scale that fits.
    for (unsigned x = 0; x < w; x++) {
        px[x] = px[size_t(h - 1) * w + x] = 0xFFFFFFFFu;
    }
    for (unsigned y = 0; y < h; y++) {
        px[size_t(y) * w] = px[size_t(y) * w + w - 1] = 0xFFFFFFFFu;
    }
    const std::string label = labelOf(bank, entry);
    const unsigned cells = unsigned(label.size()) * 4;
    unsigned scale = 1;
    while ((scale + 1) * cells + 4 <= w && (scale + 1) * 5 + 4 <= h) {
        scale++;
    }
    const unsigned x0 = (w > cells * scale ? (w - cells * scale) / 2 : 0);
    const unsigned y0 = (h > 5 * scale ? (h - 5 * scale) / 2 : 0);
    for (size_t i = 0; i < label.size(); i++) {
        const uint8_t* rows = GlyphRows(label[i]);
        if (!rows) {
            continue;
        }
        for (unsigned gy = 0; gy < 5 * scale; gy++) {
            for (unsigned gx = 0; gx < 3 * scale; gx++) {
                if (rows[gy / scale] >> (2 - gx / scale) & 1) {
                    const unsigned x = x0 + unsigned(i) * 4 * scale + gx;
                    const unsigned y = y0 + gy;
                    if (x < w && y < h) {
                        px[size_t(y) * w + x] = 0xFFFFFFFFu;
                    }
                }
            }
        }
    }
    return px;
}

std::vector<uint8_t> BuildBank(int bank, const BankRows& rows) {
    bankbuild::BankBuilder builder;
    for (const auto& [entry, row] : rows.entries) {
        std::vector<uint8_t> c = entryChunk(bank, entry, row, rows);
        if (!c.empty()) {
            builder.raw(entry, c);
        }
    }
    if (builder.count() == 0) {
        // A bank nobody reads an entry of still loads: one placeholder scene.
        builder.scene(0, bankbuild::placeholderScene());
    }
    // Entries no row names are marked, so that a run reading one says so.
    return builder.build(DATA_CHUNK_FLAG_FILLER);
}

TreeReport WriteTree(const Manifest& manifest, const std::string& out) {
    namespace fs = std::filesystem;
    TreeReport report;
    const fs::path dir = fs::path(out) / "test";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        report.errors.push_back("cannot create " + dir.string() + ": " + ec.message());
        return report;
    }
    for (const auto& [bank, rows] : manifest.banks) {
        if (!DataBankIsValid(bank)) {
            report.errors.push_back("bank " + std::to_string(bank) + " is not in the bank table");
            continue;
        }
        for (const auto& [entry, row] : rows.entries) {
            if (entryChunk(bank, entry, row, rows).empty()) {
                report.errors.push_back("bank " + std::to_string(bank) + " entry " + std::to_string(entry) +
                                        ": no writer for kind " + row.kind);
            }
        }
        const std::vector<uint8_t> bytes = BuildBank(bank, rows);
        const fs::path file = dir / (std::string(DataBankTypeTable[bank].name) + ".bnk");
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!f) {
            report.errors.push_back("cannot write " + file.string());
            continue;
        }
        report.banks++;
    }
    auto writeFile = [&report](const fs::path& file, const std::vector<uint8_t>& bytes) {
        std::error_code made;
        fs::create_directories(file.parent_path(), made);
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!f) {
            report.errors.push_back("cannot write " + file.string());
            return false;
        }
        return true;
    };
    for (const MovieRow& row : manifest.movies) {
        const int movie = MovieIndex(row.file);
        if (movie < 0) {
            report.errors.push_back("movie " + row.file + " is not in the movie table");
            continue;
        }
        std::string error;
        const std::vector<uint8_t> bytes = MovieFile(movie, row.frames, &error);
        if (bytes.empty()) {
            report.errors.push_back("movie " + row.file + ": " + error);
            continue;
        }
        report.movies += writeFile(fs::path(out) / "sfd" / row.file, bytes) ? 1 : 0;
    }
    for (const ArchiveRow& row : manifest.archives) {
        report.archives +=
            writeFile(fs::path(out) / "bgm" / row.file, ToneArchive(row.files, row.blocks, 220.0)) ? 1 : 0;
    }
    for (const SoundListRow& row : manifest.soundLists) {
        const int32_t id = int32_t(uint32_t(row.pack) << 16 | uint32_t(row.cue & 0xFFFF));
        report.soundLists += writeFile(dir / row.file, SoundList(row.frames, id, row.every)) ? 1 : 0;
    }
    return report;
}

const char* const kWrittenFolders[3] = {"test", "sfd", "bgm"};

std::string ManifestCheckout(const std::string& manifestPath) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path manifest = fs::absolute(manifestPath, ec).lexically_normal();
    if (ec || manifest.parent_path().filename() != "fs-src") {
        return "";
    }
    return manifest.parent_path().parent_path().string();
}

LinkReport LinkCommittedFolders(const std::string& checkout, const std::string& out) {
    namespace fs = std::filesystem;
    LinkReport report;
    std::error_code ec;
    const fs::path source = fs::canonical(fs::path(checkout) / "fs", ec);
    if (ec || !fs::is_directory(source, ec)) {
        return report;
    }
    if (fs::equivalent(source, out, ec) && !ec) {
        return report;
    }
    std::vector<std::string> names;
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        const bool written = std::find(std::begin(kWrittenFolders), std::end(kWrittenFolders), name) !=
                             std::end(kWrittenFolders);
        if (name.empty() || name[0] == '.' || written || !it->is_directory(kind)) {
            continue;
        }
        names.push_back(name);
    }
    if (ec) {
        report.errors.push_back("cannot list " + source.string() + ": " + ec.message());
        return report;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const fs::path target = source / name;
        const fs::path link = fs::path(out) / name;
        std::error_code st;
        const fs::file_status status = fs::symlink_status(link, st);
        if (fs::is_symlink(status)) {
            std::error_code rd;
            if (fs::read_symlink(link, rd) == target && !rd) {
                report.linked.push_back(name);
                continue;
            }
        } else if (fs::exists(status)) {
            report.notes.push_back(link.string() + " is a folder or file of its own, not a link to " +
                                   target.string() + ": left as it is (the committed files may be missing there)");
            continue;
        }
        // A new link beside the old one, renamed over it: a reader (a run of
        // the game on this tree) never finds the name missing.
        const fs::path fresh = fs::path(out) / ("." + name + ".link-" + std::to_string(getpid()));
        std::error_code made;
        fs::remove(fresh, made);
        fs::create_directory_symlink(target, fresh, made);
        if (!made) {
            fs::rename(fresh, link, made);
        }
        if (made) {
            std::error_code gone;
            fs::remove(fresh, gone);
            report.errors.push_back("cannot link " + link.string() + " to " + target.string() + ": " +
                                    made.message());
            continue;
        }
        report.linked.push_back(name);
    }
    return report;
}

}  // namespace makefs
