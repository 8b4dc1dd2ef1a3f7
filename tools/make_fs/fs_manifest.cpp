#include "tools/make_fs/fs_manifest.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "game/app/afs_mgr.h"
#include "game/app/data_mgr.h"
#include "game/app/sfd_mgr.h"

namespace makefs {

namespace {

std::string trim(const std::string& s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) {
        b++;
    }
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) {
        e--;
    }
    return s.substr(b, e - b);
}

bool parseInt(const std::string& s, long* out) {
    if (s.empty()) {
        return false;
    }
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 0);
    if (end == s.c_str() || *end != '\0') {
        return false;
    }
    *out = v;
    return true;
}

// The chunk tag of each data kind, as the data manager names them.
const std::map<long, std::string>& kindTags() {
    static const std::map<long, std::string> tags = [] {
        std::map<long, std::string> t;
        for (int kind = DATA_KIND_NONE + 1; kind < DATA_KIND_NUM; kind++) {
            t[kind] = DataMgr_KindName(kind);
        }
        return t;
    }();
    return tags;
}

bool isKind(const std::string& k) {
    const auto& tags = kindTags();
    return std::any_of(tags.begin(), tags.end(), [&](const auto& t) { return t.second == k; });
}

int lineOf(const std::string& text, size_t pos) {
    return int(std::count(text.begin(), text.begin() + std::ptrdiff_t(pos), '\n')) + 1;
}

// Blanks comments and string literals (keeping line breaks) so that code
// quoted in them is not scanned.
std::string stripComments(const std::string& text) {
    std::string out = text;
    for (size_t i = 0; i < out.size(); i++) {
        if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            while (i < out.size() && out[i] != '\n') {
                out[i++] = ' ';
            }
        } else if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            size_t j = i;
            while (j < out.size() && !(out[j] == '*' && j + 1 < out.size() && out[j + 1] == '/')) {
                if (out[j] != '\n') {
                    out[j] = ' ';
                }
                j++;
            }
            for (size_t k = j; k < j + 2 && k < out.size(); k++) {
                out[k] = ' ';
            }
            i = j + 1;
        } else if (out[i] == '"' && !(i > 0 && out[i - 1] == '\'')) {
            size_t j = i + 1;
            while (j < out.size() && out[j] != '"' && out[j] != '\n') {
                if (out[j] == '\\') {
                    out[j++] = ' ';
                }
                if (j < out.size()) {
                    out[j++] = ' ';
                }
            }
            i = j;
        }
    }
    return out;
}

using Constants = std::map<std::string, std::set<long>>;

bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// The blanks a C++ source may put between tokens, line breaks included.
size_t skipSpace(const std::string& text, size_t i) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        i++;
    }
    return i;
}

// The end of the constant's name that starts at `i` (an upper-case name,
// or 'k' and an upper-case letter then any word characters), or npos. The
// name must begin a word.
size_t constantNameEnd(const std::string& text, size_t i) {
    if (i > 0 && isWordChar(text[i - 1])) {
        return std::string::npos;
    }
    if (i < text.size() && isUpper(text[i])) {
        i++;
        while (i < text.size() && (isUpper(text[i]) || isDigit(text[i]) || text[i] == '_')) {
            i++;
        }
        return i;
    }
    if (i + 1 < text.size() && text[i] == 'k' && isUpper(text[i + 1])) {
        i += 2;
        while (i < text.size() && isWordChar(text[i])) {
            i++;
        }
        return i;
    }
    return std::string::npos;
}

// The end of the integer literal at `i`: an optional '-', then "0x" and
// hex digits or decimal digits; npos when there is none.
size_t numberEnd(const std::string& text, size_t i) {
    if (i < text.size() && text[i] == '-') {
        i++;
    }
    if (i + 2 < text.size() && text[i] == '0' && text[i + 1] == 'x' && isHexDigit(text[i + 2])) {
        i += 2;
        while (i < text.size() && isHexDigit(text[i])) {
            i++;
        }
        return i;
    }
    if (i >= text.size() || !isDigit(text[i])) {
        return std::string::npos;
    }
    while (i < text.size() && isDigit(text[i])) {
        i++;
    }
    return i;
}

// The end of the identifier at `i`, or npos.
size_t identifierEnd(const std::string& text, size_t i) {
    if (i >= text.size() || !(std::isalpha(static_cast<unsigned char>(text[i])) || text[i] == '_')) {
        return std::string::npos;
    }
    while (i < text.size() && isWordChar(text[i])) {
        i++;
    }
    return i;
}

// Whether the blanks from `i` hold a line break or end at one of `ends`.
bool blanksEnd(const std::string& text, size_t i, const char* ends) {
    for (; i < text.size(); i++) {
        const char c = text[i];
        if (c == '\n') {
            return true;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) {
            return c != '\0' && std::strchr(ends, c) != nullptr;
        }
    }
    return false;
}

// "NAME = <value>" at `i` where the value is found by `valueEnd`: the
// name's and the value's spans, or false.
template <typename ValueEnd>
bool assignmentAt(const std::string& text, size_t i, ValueEnd valueEnd, size_t* nameEnd, size_t* valueBegin,
                  size_t* valueStop) {
    const size_t n = constantNameEnd(text, i);
    if (n == std::string::npos) {
        return false;
    }
    size_t j = skipSpace(text, n);
    if (j >= text.size() || text[j] != '=') {
        return false;
    }
    j = skipSpace(text, j + 1);
    const size_t v = valueEnd(text, j);
    if (v == std::string::npos) {
        return false;
    }
    *nameEnd = n;
    *valueBegin = j;
    *valueStop = v;
    return true;
}

// Named integer constants of comment-free text: "NAME = number" ended by
// , ; } or a line break, and "#define name number" ended by a line break.
Constants collectConstants(const std::string& text) {
    Constants out;
    const auto add = [&](size_t nameBegin, size_t nameEnd, size_t valueBegin, size_t valueEnd) {
        long v = 0;
        if (parseInt(text.substr(valueBegin, valueEnd - valueBegin), &v)) {
            out[text.substr(nameBegin, nameEnd - nameBegin)].insert(v);
        }
    };
    for (size_t i = 0; i < text.size(); i++) {
        size_t n = 0;
        size_t vb = 0;
        size_t ve = 0;
        if (assignmentAt(text, i, numberEnd, &n, &vb, &ve) && blanksEnd(text, ve, ",;}")) {
            add(i, n, vb, ve);
        }
    }
    const std::string define = "#define";
    for (size_t pos = text.find(define); pos != std::string::npos; pos = text.find(define, pos + 1)) {
        const size_t nb = skipSpace(text, pos + define.size());
        if (nb == pos + define.size()) {
            continue;
        }
        const size_t ne = identifierEnd(text, nb);
        if (ne == std::string::npos) {
            continue;
        }
        const size_t vb = skipSpace(text, ne);
        if (vb == ne) {
            continue;
        }
        const size_t ve = numberEnd(text, vb);
        if (ve != std::string::npos && blanksEnd(text, ve, "")) {
            add(nb, ne, vb, ve);
        }
    }
    return out;
}

// The quoted names of a text's #include lines, in order.
std::vector<std::string> includedHeaders(const std::string& text) {
    std::vector<std::string> out;
    const std::string include = "#include";
    size_t pos = text.find(include);
    while (pos != std::string::npos) {
        const size_t q = skipSpace(text, pos + include.size());
        const size_t close = q < text.size() && q > pos + include.size() && text[q] == '"'
                                 ? text.find('"', q + 1)
                                 : std::string::npos;
        if (close != std::string::npos && close > q + 1) {
            out.push_back(text.substr(q + 1, close - q - 1));
            pos = text.find(include, close + 1);
        } else {
            pos = text.find(include, pos + 1);
        }
    }
    return out;
}

// Where a file's names come from, nearest first: the file itself, then the
// headers it includes (their values merged), then the whole tree.
struct Scope {
    Constants own;
    std::vector<const Constants*> included;
    std::vector<const std::string*> includedTexts;  // the included headers' texts, in the same order
    const Constants* others = nullptr;
    // The file's arrays ("name[..] = {..}": each definition's braced
    // initialiser) and const locals ("const T name = expression;").
    std::map<std::string, std::vector<std::string>> arrays;
    std::map<std::string, std::vector<std::string>> locals;
};

// The top-level arguments of the call whose '(' is at `open`; false when
// the parenthesis is not closed.
bool splitArgs(const std::string& text, size_t open, std::vector<std::string>* args) {
    int depth = 0;
    std::string cur;
    for (size_t i = open; i < text.size(); i++) {
        const char c = text[i];
        if (c == '(' || c == '[' || c == '{') {
            if (depth++ > 0) {
                cur += c;
            }
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) {
                args->push_back(trim(cur));
                return true;
            }
            cur += c;
        } else if (c == ',' && depth == 1) {
            args->push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    return false;
}

struct LookupCall {
    const char* name;
    int bankArg;
    std::vector<std::pair<int, std::set<std::string>>> entries;  // argument, kinds ({} any, {"object"})
    int movieArg = -1;  // >= 0: the call names a movie number there, not a bank
    // Not empty: a record whose fields, set one by one ("p.bank = ...;"),
    // are the arguments in this order.
    std::vector<std::string> fields = {};
    // Arguments may be const locals, ternaries and array elements, and
    // functions that pass their parameters on to the call make look-ups too
    // (loads go through each game's helpers and tables).
    bool traced = true;
    // >= 0: the argument that names the kind asked (a DATA_KIND); the entry
    // must be of that kind. A named HTEX takes every texture kind where
    // `textureFamily` is set, as the data manager's reads of it do.
    int kindArg = -1;
    bool textureFamily = false;
};

const std::set<std::string> kTextureKinds = {"HTEX", "HTSF", "HTTB", "HDDM"};
const std::set<std::string> kMotionKinds = {"HMOT", "HMAT"};

const std::vector<LookupCall>& lookupCalls() {
    static const std::vector<LookupCall> calls = {
        {"DataMgr_GetData", 0, {{1, {}}}},
        // Look-ups that name their kind in a third argument: the entry must
        // be of that kind (the data manager reports one of another kind).
        {.name = "DataMgr_GetDataAs", .bankArg = 0, .entries = {{1, {}}}, .kindArg = 2, .textureFamily = true},
        {.name = "DataMgr_GetDataOfKind", .bankArg = 0, .entries = {{1, {}}}, .kindArg = 2},
        {.name = "DataMgr_GetChunkAs", .bankArg = 0, .entries = {{1, {}}}, .kindArg = 2, .textureFamily = true},
        // A query of the kind: checked against the kinds it is compared with
        // (comparedKinds).
        {"DataMgr_GetKind", 0, {{1, {}}}},
        {"DataMgr_GetObject3D", 0, {{1, {"object"}}}},
        {"DuplicateObject3D", 0, {{1, {"object"}}}},
        // The pedal games' checked fetches (pedal_frame.h).
        {"PedalGetObject3D", 0, {{1, {"object"}}}},
        {"PedalDuplicateObject3D", 0, {{1, {"object"}}}},
        // Kind-checked look-ups: the entry must be written with a kind the getter accepts.
        {"DataMgr_GetMotion", 0, {{1, kMotionKinds}}},
        {"DataMgr_GetNodeMotion", 0, {{1, {"HMOT"}}}},
        {"DataMgr_GetCameraMotion", 0, {{1, {"HCAM"}}}},
        {"DataMgr_GetLightMotion", 0, {{1, {"HLIT"}}}},
        {"DataMgr_GetModel", 0, {{1, {"HMDL", "VMDL"}}}},
        {"DataMgr_GetTexture", 0, {{1, kTextureKinds}}},
        {"ArticleGetMotion", 0, {{1, kMotionKinds}}},
        {"SetCamOffsetMotion", 0, {{1, {"HCAM"}}}},
        {"CsNewScene", 0, {{1, {"HCSA"}}}},
        {"CsGetBlock", 0, {{1, {"HCSA", "HCSC", "HNFN"}}}},
        {"CsNewCrops", 0, {{1, {"HCSC"}}, {2, kTextureKinds}}},
        {"Screen_BuildSprite", 4, {{5, {"HCSA"}}, {6, {"HCSC"}}, {7, kTextureKinds}}},
        // Text: a subtitle window's font archive and its text bank.
        {"STMgr_Setup", 0, {{1, {"HNFN"}}}},
        // Collision data: background meshes and characters' collision.
        {"CreateBgCollision", 0, {{1, {"HBCL"}}}},
        {"CreateBgCollisionMulti", 0, {{1, {"HBCL"}}}},
        {"CreateMoveBgCollision", 0, {{1, {"HBCL"}}}},
        {"CCollisionFileManage::Create", 0, {{1, {"HCCL"}}}},
        // Sound cues: (pack, cue), the pack being a bank's sound pack.
        {"SoundMgrSeId", 0, {{1, {"cue"}}}},
        // Effect packages: the effect data and the resources it is textured from.
        {"AvpVizovezo_LoadFromBank", 0, {{1, {"ABDA"}}, {2, {"ABRS"}}}, -1, {}, true},
        // The enemy and boss managers' packages (enemy_mgr.cpp).
        {"EnemyMgr_LoadPackage", 0, {{1, {"ABDA"}}, {2, {"ABRS"}}}, -1, {}, true},
        // The empress game loads its packages through its table of calls
        // (pedal_game07.cpp: defLoadPackage by default).
        {"P07Calls().loadPackage", 0, {{1, {"ABDA"}}, {2, {"ABRS"}}}, -1, {}, true},
        // An effect player's record of kind package: the player loads it
        // (acr_play_mgr.cpp).
        {"SAcrPlayCreateParam", 0, {{1, {"ABDA"}}, {2, {"ABRS"}}}, -1, {"bank", "packageEntry", "resourceEntry"}, true},
        // Bank requests: the bank must be written.
        {"ReqEntryDataBank", 0, {}},
        {"RequestBank", 0, {}},
        {"EntryOwnBank", 0, {}},
        {"_reqBank", 0, {}},
        // Movies by number: the movie manager's loads and the game manager's
        // movie link.
        {"pSfdMgr->Load", -1, {}, 1},
        {"pSfdMgr->LoadNext", -1, {}, 1},
        {"movieLoad", -1, {}, 0},
    };
    return calls;
}

// The kinds a reader asked for the given DATA_KIND values accepts: none
// named (DATA_KIND_NONE asks for any kind) leaves the set empty; a value
// that is no kind is kept by its number, which no entry has.
std::set<std::string> namedKinds(const LookupCall& call, const std::set<long>& values) {
    std::set<std::string> kinds;
    for (long v : values) {
        if (v == DATA_KIND_NONE) {
            return {};
        }
        const auto tag = kindTags().find(v);
        if (tag == kindTags().end()) {
            kinds.insert("kind " + std::to_string(v));
        } else if (v == DATA_KIND_HTEX && call.textureFamily) {
            kinds.insert(kTextureKinds.begin(), kTextureKinds.end());
        } else {
            kinds.insert(tag->second);
        }
    }
    return kinds;
}

bool single(const std::set<long>& values, long* out) {
    if (values.size() != 1) {
        return false;
    }
    *out = *values.begin();
    return true;
}

// A call argument's value: a number, or a name with one value in the
// nearest place that names it (a file's own name with several values
// gives way to the others).
bool resolve(const std::string& arg, const Scope& scope, long* out) {
    std::string a = arg;
    std::string qualifier;
    const size_t colons = a.rfind("::");
    if (colons != std::string::npos) {
        size_t qb = colons;
        while (qb > 0 && isWordChar(a[qb - 1])) {
            qb--;
        }
        qualifier = a.substr(qb, colons - qb);
        a = a.substr(colons + 2);
    }
    if (parseInt(a, out)) {
        return true;
    }
    // "ns::NAME": the value in the included header that opens namespace ns.
    for (size_t i = 0; !qualifier.empty() && i < scope.includedTexts.size() && i < scope.included.size(); i++) {
        auto h = scope.included[i]->find(a);
        if (h != scope.included[i]->end() && scope.includedTexts[i]->find("namespace " + qualifier) != std::string::npos &&
            single(h->second, out)) {
            return true;
        }
    }
    auto it = scope.own.find(a);
    if (it != scope.own.end() && single(it->second, out)) {
        return true;
    }
    std::set<long> fromHeaders;
    bool named = false;
    for (const Constants* header : scope.included) {
        auto h = header->find(a);
        if (h != header->end()) {
            named = true;
            fromHeaders.insert(h->second.begin(), h->second.end());
        }
    }
    if (named) {
        return single(fromHeaders, out);
    }
    if (scope.others == nullptr) {
        return false;
    }
    auto o = scope.others->find(a);
    return o != scope.others->end() && single(o->second, out);
}

// Whether a call argument names a parameter's type (a declaration or a
// definition rather than a call).
bool namesType(const std::string& a) {
    if (a.find(' ') == std::string::npos) {
        return false;
    }
    size_t i = 0;
    if (a.compare(0, 5, "const") == 0) {
        const size_t j = skipSpace(a, 5);
        if (j > 5) {
            i = j;
        }
    }
    for (const char* type : {"int", "unsigned", "void", "char", "float"}) {
        if (a.compare(i, std::strlen(type), type) == 0) {
            return true;
        }
    }
    return false;
}

// Kinds a file compares the same (bank, entry) arguments against:
// "DataMgr_GetKind(A, B) == DATA_KIND_X" or "!= DATA_KIND_X".
std::set<std::string> comparedKinds(const std::string& text, const std::string& bank, const std::string& entry) {
    std::set<std::string> kinds;
    const std::string head = "DataMgr_GetKind(";
    for (size_t pos = text.find(head); pos != std::string::npos; pos = text.find(head, pos + 1)) {
        std::vector<std::string> args;
        if (!splitArgs(text, pos + head.size() - 1, &args) || args.size() != 2 || args[0] != bank ||
            args[1] != entry) {
            continue;
        }
        // ") == DATA_KIND_XXXX" or ") != DATA_KIND_XXXX" within 40 characters.
        const size_t close = text.find(')', pos + head.size() + args[0].size() + args[1].size());
        const std::string rest = text.substr(close, 40);
        size_t i = skipSpace(rest, 1);
        if (i + 1 >= rest.size() || (rest[i] != '!' && rest[i] != '=') || rest[i + 1] != '=') {
            continue;
        }
        i = skipSpace(rest, i + 2);
        const std::string tag = "DATA_KIND_";
        if (rest.compare(i, tag.size(), tag) != 0 || i + tag.size() + 4 > rest.size()) {
            continue;
        }
        const std::string kind = rest.substr(i + tag.size(), 4);
        if (std::all_of(kind.begin(), kind.end(), isUpper)) {
            kinds.insert(kind);
        }
    }
    return kinds;
}

}  // namespace

bool ReadFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

Manifest ParseManifest(const std::string& text) {
    Manifest m;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        lineNo++;
        const size_t hash = raw.find('#');
        const std::string line = trim(hash == std::string::npos ? raw : raw.substr(0, hash));
        if (line.empty()) {
            continue;
        }
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) {
            w.push_back(s);
        }
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        long a = 0;
        long b = 0;
        if (w[0] == "bank") {
            if (w.size() != 2 || !parseInt(w[1], &a) || a < 0) {
                m.errors.push_back(where + "bank row wants one bank number");
                continue;
            }
            m.banks[int(a)].line = lineNo;
        } else if (w[0] == "movie") {
            MovieRow row;
            row.file = w.size() > 1 ? w[1] : "";
            for (size_t i = 2; i < w.size(); i++) {
                if (w[i].rfind("frames=", 0) == 0 && parseInt(w[i].substr(7), &a)) {
                    row.frames = int(a);
                }
            }
            if (row.file.empty() || row.frames <= 0) {
                m.errors.push_back(where + "movie row wants a file and frames=<n>");
                continue;
            }
            m.movies.push_back(row);
        } else if (w[0] == "archive" || w[0] == "soundlist") {
            // file key=value ...: every key named below is required.
            std::map<std::string, long> v;
            for (size_t i = 2; i < w.size(); i++) {
                const size_t eq = w[i].find('=');
                if (eq != std::string::npos && parseInt(w[i].substr(eq + 1), &a)) {
                    v[w[i].substr(0, eq)] = a;
                }
            }
            const bool archive = w[0] == "archive";
            const std::vector<std::string> keys =
                archive ? std::vector<std::string>{"files", "blocks"}
                        : std::vector<std::string>{"frames", "pack", "cue", "every"};
            bool ok = w.size() > 1;
            for (const std::string& k : keys) {
                ok = ok && v.count(k) && v[k] >= 0;
            }
            if (!ok || (archive && (v["files"] <= 0 || v["blocks"] <= 0)) || (!archive && v["frames"] <= 0)) {
                m.errors.push_back(where + w[0] + " row wants a file and " +
                                   (archive ? "files=<n> blocks=<n>" : "frames=<n> pack=<p> cue=<c> every=<k>"));
                continue;
            }
            if (archive) {
                m.archives.push_back({w[1], int(v["files"]), int(v["blocks"])});
            } else {
                m.soundLists.push_back({w[1], int(v["frames"]), int(v["pack"]), int(v["cue"]), int(v["every"])});
            }
        } else if (w.size() >= 3 && parseInt(w[0], &a) && parseInt(w[1], &b)) {
            if (a < 0 || b < 0 || b > 4095) {
                m.errors.push_back(where + "bank or entry out of range");
                continue;
            }
            if (!isKind(w[2])) {
                m.errors.push_back(where + "unknown kind " + w[2]);
                continue;
            }
            auto bank = m.banks.find(int(a));
            if (bank == m.banks.end()) {
                m.errors.push_back(where + "entry of bank " + w[0] + " before its bank row");
                continue;
            }
            if (bank->second.entries.count(int(b))) {
                m.errors.push_back(where + "entry " + w[1] + " of bank " + w[0] + " given twice");
                continue;
            }
            EntryRow row;
            row.kind = w[2];
            row.line = lineNo;
            bool ok = true;
            for (size_t i = 3; i < w.size(); i++) {
                const size_t eq = w[i].find('=');
                if (eq == std::string::npos || eq == 0) {
                    m.errors.push_back(where + "property without '=': " + w[i]);
                    ok = false;
                    break;
                }
                row.props[w[i].substr(0, eq)] = w[i].substr(eq + 1);
            }
            if (ok) {
                bank->second.entries[int(b)] = row;
            }
        } else {
            m.errors.push_back(where + "not a bank, entry, movie, archive or sound-list row");
        }
    }
    return m;
}

std::map<std::string, std::set<long>> CollectConstants(const std::string& rawText) {
    return collectConstants(stripComments(rawText));
}

namespace {

// The index of the bracket that matches the one at `at`, searching forward
// from an opening bracket or backward from a closing one; npos if none.
size_t matchingBracket(const std::string& text, size_t at, bool forward) {
    const char* inward = forward ? "([{" : ")]}";
    const char* outward = forward ? ")]}" : "([{";
    int depth = 0;
    for (size_t i = at; i < text.size(); i = forward ? i + 1 : i - 1) {
        if (std::strchr(inward, text[i]) != nullptr && text[i] != 0) {
            depth++;
        } else if (std::strchr(outward, text[i]) != nullptr && text[i] != 0 && --depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}
size_t closingBracket(const std::string& text, size_t open) { return matchingBracket(text, open, true); }
size_t openingBracket(const std::string& text, size_t close) { return matchingBracket(text, close, false); }

// Whether the word at `b` (ending at `e`) stands alone.
bool wholeWord(const std::string& text, size_t b, size_t e) {
    return (b == 0 || !isWordChar(text[b - 1])) && (e >= text.size() || !isWordChar(text[e]));
}

// Arrays with initialisers: "name[..]..[..] = { .. }", any identifier and
// any number of dimensions.
std::map<std::string, std::vector<std::string>> collectArrays(const std::string& text) {
    std::map<std::string, std::vector<std::string>> out;
    for (size_t i = 1; i < text.size(); i++) {
        if (text[i] != '[' || !isWordChar(text[i - 1])) {
            continue;
        }
        size_t b = i;
        while (b > 0 && isWordChar(text[b - 1])) {
            b--;
        }
        if (identifierEnd(text, b) != i) {
            continue;
        }
        size_t j = i;
        while (j < text.size() && text[j] == '[') {
            const size_t close = closingBracket(text, j);
            j = close == std::string::npos ? text.size() : skipSpace(text, close + 1);
        }
        if (j + 1 >= text.size() || text[j] != '=' || text[j + 1] == '=') {
            continue;
        }
        j = skipSpace(text, j + 1);
        if (j >= text.size() || text[j] != '{') {
            continue;
        }
        const size_t close = closingBracket(text, j);
        if (close == std::string::npos) {
            continue;
        }
        out[text.substr(b, i - b)].push_back(text.substr(j, close - j + 1));
        i = close;
    }
    return out;
}

// Const locals: "const T name = expression;" or "constexpr T name = ...;"
// with one declarator; the expression is kept to be resolved when used.
std::map<std::string, std::vector<std::string>> collectLocals(const std::string& text) {
    std::map<std::string, std::vector<std::string>> out;
    for (const std::string keyword : {"const", "constexpr"}) {
        for (size_t pos = text.find(keyword); pos != std::string::npos; pos = text.find(keyword, pos + 1)) {
            if (!wholeWord(text, pos, pos + keyword.size())) {
                continue;
            }
            size_t j = skipSpace(text, pos + keyword.size());
            // The type: an identifier, possibly qualified.
            size_t t = identifierEnd(text, j);
            while (t != std::string::npos && text.compare(t, 2, "::") == 0) {
                t = identifierEnd(text, t + 2);
            }
            if (t == std::string::npos || t == j) {
                continue;
            }
            const size_t nb = skipSpace(text, t);
            const size_t ne = nb > t ? identifierEnd(text, nb) : std::string::npos;
            if (ne == std::string::npos) {
                continue;
            }
            j = skipSpace(text, ne);
            if (j + 1 >= text.size() || text[j] != '=' || text[j + 1] == '=') {
                continue;
            }
            // The expression up to ';' outside brackets; a ',' there means
            // several declarators, a '{' a body.
            std::string value;
            int depth = 0;
            size_t k = j + 1;
            for (; k < text.size(); k++) {
                const char c = text[k];
                if (depth == 0 && (c == ';' || c == ',' || c == '{' || c == '}')) {
                    break;
                }
                depth += c == '(' || c == '[';
                depth -= c == ')' || c == ']';
                value += c;
            }
            if (k < text.size() && text[k] == ';') {
                out[text.substr(nb, ne - nb)].push_back(trim(value));
            }
        }
    }
    return out;
}

bool resolveAll(const std::string& expr, const Scope& scope, int depth, std::set<long>* out);

// The braced lists an expression stands for: a list itself, an array's
// initialisers, or the elements picked from them by "a[i]..[j]" (every
// element where an index is not constant); false when it names no array.
bool arrayElements(const std::string& expr, const Scope& scope, int depth, std::vector<std::string>* out) {
    const std::string e = trim(expr);
    if (depth > 8 || e.empty()) {
        return false;
    }
    if (e[0] == '{') {
        out->push_back(e);
        return true;
    }
    if (e.back() != ']') {
        const size_t colons = e.rfind("::");
        const auto a = scope.arrays.find(colons == std::string::npos ? e : e.substr(colons + 2));
        if (a == scope.arrays.end()) {
            return false;
        }
        out->insert(out->end(), a->second.begin(), a->second.end());
        return true;
    }
    const size_t open = openingBracket(e, e.size() - 1);
    if (open == std::string::npos || open == 0 || e[open] != '[') {
        return false;
    }
    std::vector<std::string> lists;
    if (!arrayElements(e.substr(0, open), scope, depth + 1, &lists)) {
        return false;
    }
    std::set<long> index;
    const bool constant = resolveAll(e.substr(open + 1, e.size() - open - 2), scope, depth + 1, &index) &&
                          index.size() == 1;
    for (const std::string& term : lists) {
        // An element may name another array's row ("kStampEntry[0]").
        std::vector<std::string> braced;
        if (!arrayElements(term, scope, depth + 1, &braced)) {
            return false;
        }
        for (const std::string& list : braced) {
            if (list[0] != '{') {
                return false;
            }
            std::vector<std::string> items;
            if (!splitArgs(list, 0, &items) || (items.size() == 1 && items[0].empty())) {
                continue;
            }
            if (!constant) {
                out->insert(out->end(), items.begin(), items.end());
            } else if (*index.begin() >= 0 && size_t(*index.begin()) < items.size()) {
                out->push_back(items[size_t(*index.begin())]);
            }
        }
    }
    return true;
}

// The values an argument can take: a number or named constant (resolve),
// a const local, "c ? a : b" (both a and b), a bracketed expression or an
// array's element. False when any part is not constant.
bool resolveAll(const std::string& expr, const Scope& scope, int depth, std::set<long>* out) {
    std::string e = trim(expr);
    if (depth > 8 || e.empty()) {
        return false;
    }
    while (e[0] == '(' && closingBracket(e, 0) == e.size() - 1) {
        e = trim(e.substr(1, e.size() - 2));
        if (e.empty()) {
            return false;
        }
    }
    // A ternary at the top level: its '?' and the ':' that pairs with it.
    int brackets = 0;
    int pending = 0;
    size_t question = std::string::npos;
    for (size_t i = 0; i < e.size(); i++) {
        const char c = e[i];
        brackets += c == '(' || c == '[' || c == '{';
        brackets -= c == ')' || c == ']' || c == '}';
        if (brackets != 0) {
            continue;
        }
        if (c == '?') {
            if (pending++ == 0) {
                question = i;
            }
        } else if (c == ':' && i + 1 < e.size() && e[i + 1] == ':') {
            i++;
        } else if (c == ':' && pending > 0 && --pending == 0) {
            return resolveAll(e.substr(question + 1, i - question - 1), scope, depth + 1, out) &&
                   resolveAll(e.substr(i + 1), scope, depth + 1, out);
        }
    }
    long v = 0;
    if (resolve(e, scope, &v)) {
        out->insert(v);
        return true;
    }
    if (e.back() == ']') {
        std::vector<std::string> terms;
        if (!arrayElements(e, scope, depth + 1, &terms) || terms.empty()) {
            return false;
        }
        for (const std::string& t : terms) {
            if (!resolveAll(t, scope, depth + 1, out)) {
                return false;
            }
        }
        return true;
    }
    // Constant-style names take only the rules above.
    const auto local = scope.locals.find(e);
    if (local == scope.locals.end() || constantNameEnd(e, 0) == e.size()) {
        return false;
    }
    for (const std::string& value : local->second) {
        if (!resolveAll(value, scope, depth + 1, out)) {
            return false;
        }
    }
    return true;
}

// A function definition: its name, the class or namespace it is written
// under ("Class::name"), its body's braces and its parameters' names.
struct Function {
    std::string name;
    std::string qualifier;
    size_t begin = 0;
    size_t end = 0;
    std::vector<std::string> params;
};

bool isKeyword(const std::string& w) {
    static const std::set<std::string> words = {"if",     "for",      "while",   "switch", "catch",
                                                "return", "sizeof",   "decltype", "alignas", "static_assert"};
    return words.count(w) != 0;
}

// The function bodies of a comment-free text: a '{' after "name(params)"
// (and const, override, noexcept) where every parameter has a type and a
// name. Constructors with member initialisers are not recognised.
std::vector<Function> collectFunctions(const std::string& text) {
    std::vector<Function> out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '{') {
            continue;
        }
        size_t k = i;
        for (bool more = true; more;) {
            while (k > 0 && std::isspace(static_cast<unsigned char>(text[k - 1]))) {
                k--;
            }
            more = false;
            for (const std::string w : {"const", "override", "noexcept", "final"}) {
                if (k >= w.size() && text.compare(k - w.size(), w.size(), w) == 0 &&
                    wholeWord(text, k - w.size(), k)) {
                    k -= w.size();
                    more = true;
                }
            }
        }
        if (k == 0 || text[k - 1] != ')') {
            continue;
        }
        const size_t open = openingBracket(text, k - 1);
        if (open == std::string::npos || text[open] != '(') {
            continue;
        }
        size_t ne = open;
        while (ne > 0 && text[ne - 1] == ' ') {
            ne--;
        }
        size_t nb = ne;
        while (nb > 0 && isWordChar(text[nb - 1])) {
            nb--;
        }
        Function f;
        f.name = text.substr(nb, ne - nb);
        if (f.name.empty() || isKeyword(f.name) || isDigit(f.name[0])) {
            continue;
        }
        if (nb >= 2 && text.compare(nb - 2, 2, "::") == 0) {
            size_t qb = nb - 2;
            while (qb > 0 && isWordChar(text[qb - 1])) {
                qb--;
            }
            f.qualifier = text.substr(qb, nb - 2 - qb);
        }
        std::vector<std::string> args;
        if (!splitArgs(text, open, &args)) {
            continue;
        }
        bool typed = true;
        for (std::string a : args) {
            a = trim(a.substr(0, a.find('=')));
            while (!a.empty() && a.back() == ']' && a.rfind('[') != std::string::npos) {
                a = trim(a.substr(0, a.rfind('[')));  // "const int entries[2]"
            }
            if (a.empty() || a == "void") {
                continue;
            }
            size_t b = a.size();
            while (b > 0 && isWordChar(a[b - 1])) {
                b--;
            }
            // A name after a type: "int x", "const Foo* p", "signed char s";
            // a lone type is an unnamed parameter, a lone value a call.
            if (b == a.size() || identifierEnd(a, b) != a.size()) {
                typed = false;
                break;
            }
            if (trim(a.substr(0, b)).empty()) {
                if (!namesType(a + " x")) {
                    typed = false;
                    break;
                }
                f.params.push_back("");
                continue;
            }
            f.params.push_back(a.substr(b));
        }
        const size_t close = closingBracket(text, i);
        if (!typed || close == std::string::npos) {
            continue;
        }
        f.begin = i;
        f.end = close;
        out.push_back(f);
        i = close;
    }
    return out;
}

// A file ready for scanning: its comment-free text, the names it sees and
// the functions it defines.
struct SourceFile {
    std::string path;
    std::string text;
    Scope scope;
    std::vector<Function> functions;
    std::vector<std::string> includes;
};

const Function* enclosingFunction(const SourceFile& f, size_t pos) {
    for (const Function& fn : f.functions) {
        if (fn.begin < pos && pos < fn.end) {
            return &fn;
        }
    }
    return nullptr;
}

// What a call site passes for one argument of the look-up: values, or the
// enclosing function's parameter it passes on.
struct ArgValue {
    bool ok = false;
    std::string text;  // the argument as written
    std::set<long> values;
    int param = -1;
    std::string suffix;  // indexes applied to the parameter
    std::string reason;  // where a value that is not constant comes from, when a helper fixed it
};

// A function that passes some of its parameters on to a look-up call
// (the others constant, but for a kind that may not be): a call of it is
// that look-up.
struct Wrapper {
    const LookupCall* call = nullptr;
    const SourceFile* home = nullptr;
    std::string name;
    std::string qualifier;
    std::map<int, std::pair<int, std::string>> params;  // the look-up's argument -> the wrapper's parameter, indexes
    std::map<int, ArgValue> fixed;  // the look-up's other arguments as the wrapper gives them
};

// A wrapper's identity: its function, its look-up and what it passes on.
std::string wrapperKey(const Wrapper& w) {
    std::string key = w.home->path + " " + w.qualifier + "::" + w.name + " " + w.call->name;
    for (const auto& [a, p] : w.params) {
        key += " " + std::to_string(a) + "=p" + std::to_string(p.first) + p.second;
    }
    for (const auto& [a, v] : w.fixed) {
        key += " " + std::to_string(a) + "=" + (v.ok ? "" : "?" + v.text);
        for (long n : v.values) {
            key += std::to_string(n) + ",";
        }
    }
    return key;
}

ArgValue argValue(const SourceFile& f, const Function* fn, const std::string& text, bool traced) {
    ArgValue v;
    v.text = trim(text);
    if (fn != nullptr && traced) {
        // The parameter itself, or an element of it ("entries[0]"): the
        // caller's argument with the same indexes (a parameter hides a
        // const local of the same name elsewhere in the file).
        const std::string t = trim(text);
        const size_t e = identifierEnd(t, 0);
        if (e != std::string::npos && (e == t.size() || t[e] == '[')) {
            for (size_t i = 0; i < fn->params.size(); i++) {
                if (!fn->params[i].empty() && fn->params[i] == t.substr(0, e)) {
                    v.param = int(i);
                    v.suffix = t.substr(e);
                }
            }
        }
        if (v.param >= 0) {
            return v;
        }
    }
    long single = 0;
    if (traced) {
        v.ok = resolveAll(text, f.scope, 0, &v.values);
    } else if (resolve(text, f.scope, &single)) {
        v.ok = true;
        v.values.insert(single);
    }
    return v;
}

// Why an argument as written is not constant (the scan's own rules left
// aside): where its value comes from.
std::string unresolvedReason(const std::string& arg, const Function* fn) {
    const std::string a = trim(arg);
    if (a.empty()) {
        return "passed on by a helper's caller";
    }
    const size_t e = identifierEnd(a, 0);
    if (fn != nullptr && e != std::string::npos &&
        std::find(fn->params.begin(), fn->params.end(), a.substr(0, e)) != fn->params.end()) {
        return "a parameter of " + fn->name + ", whose callers are not followed";
    }
    if (a.rfind("EvtArg", 0) == 0) {
        return "an event script's argument";
    }
    // A leading '*' or '&' takes the value's target or address, which is no computation.
    const size_t from = a[0] == '*' || a[0] == '&' ? 1 : 0;
    if (a.find_first_of("+*/%|&^", from) != std::string::npos ||
        (a.find('-') != std::string::npos && a.find("->") == std::string::npos) ||
        a.find("<<") != std::string::npos || a.find(">>") != std::string::npos) {
        return "computed";
    }
    if (a.find('(') != std::string::npos) {
        return "returned by a call";
    }
    if (a.find('[') != std::string::npos) {
        return "an element of a table that is not constant";
    }
    if (a.find('.') != std::string::npos || a.find("->") != std::string::npos) {
        return "a field of a record";
    }
    if (a.find('?') != std::string::npos) {
        return "a choice of values that are not constant";
    }
    return "a variable";
}

// One call site of `call` (written as `callName`) at `pos`: its look-ups,
// or a new wrapper when it passes the enclosing function's parameters on.
// A kind argument that is not constant leaves the look-up to any kind and
// is named among the arguments that are not constant; the bank and entry
// are followed all the same.
void takeSite(const SourceFile& f, size_t pos, const LookupCall& call, const std::string& callName,
              const std::vector<std::string>* directArgs, const std::function<ArgValue(int)>& argOf,
              ScanResult* result, std::vector<Wrapper>* wrappers) {
    const Function* fn = enclosingFunction(f, pos);
    std::vector<int> needed;
    if (call.movieArg >= 0) {
        needed.push_back(call.movieArg);
    } else {
        needed.push_back(call.bankArg);
        for (const auto& e : call.entries) {
            needed.push_back(e.first);
        }
        if (call.kindArg >= 0) {
            needed.push_back(call.kindArg);
        }
    }
    std::map<int, ArgValue> values;
    bool passesOn = false;
    bool unknown = false;
    for (int a : needed) {
        const ArgValue v = argOf(a);
        passesOn |= v.param >= 0;
        unknown |= !v.ok && v.param < 0 && a != call.kindArg;
        values[a] = v;
    }
    if (passesOn && !unknown && fn != nullptr) {
        Wrapper w;
        w.call = &call;
        w.home = &f;
        w.name = fn->name;
        w.qualifier = fn->qualifier;
        for (const auto& [a, v] : values) {
            if (v.param >= 0) {
                w.params[a] = {v.param, v.suffix};
            } else {
                w.fixed[a] = v;
                if (!v.ok && v.reason.empty()) {
                    w.fixed[a].reason = unresolvedReason(v.text, fn);
                }
            }
        }
        wrappers->push_back(w);
        return;
    }
    const int line = lineOf(f.text, pos);
    // The kinds the look-up asks for, when its kind argument names them.
    const ArgValue* kind = call.kindArg >= 0 ? &values[call.kindArg] : nullptr;
    const std::set<std::string> named = kind != nullptr && kind->ok ? namedKinds(call, kind->values)
                                                                     : std::set<std::string>{};
    std::string asked;
    for (const auto& e : call.entries) {
        for (const std::string& k : kind != nullptr ? named : e.second) {
            asked += (asked.empty() ? "" : "/") + k;
        }
    }
    const auto unresolved = [&](const ArgValue& v) {
        result->unresolved++;
        result->unresolvedSites.push_back({f.path, line, callName, call.traced,
                                           call.movieArg >= 0 ? "movie" : asked.empty() ? "any" : asked, v.text,
                                           v.reason.empty() ? unresolvedReason(v.text, fn) : v.reason});
    };
    Lookup l;
    l.file = f.path;
    l.line = line;
    l.call = callName;
    if (call.movieArg >= 0) {
        const ArgValue& v = values[call.movieArg];
        if (!v.ok) {
            unresolved(v);
            return;
        }
        for (long movie : v.values) {
            l.bank = -1;
            l.entry = int(movie);
            l.kinds = {"movie"};
            result->lookups.push_back(l);
        }
        return;
    }
    const ArgValue& bank = values[call.bankArg];
    if (!bank.ok) {
        unresolved(bank);
        return;
    }
    for (long b : bank.values) {
        if (call.entries.empty()) {
            l.bank = int(b);
            l.entry = -1;
            result->lookups.push_back(l);
        }
    }
    bool looked = false;
    for (const auto& e : call.entries) {
        const ArgValue& entry = values[e.first];
        if (!entry.ok) {
            unresolved(entry);
            continue;
        }
        std::set<std::string> kinds = kind != nullptr ? named : e.second;
        if (kinds.empty() && directArgs != nullptr) {
            kinds = comparedKinds(f.text, (*directArgs)[size_t(call.bankArg)], (*directArgs)[size_t(e.first)]);
        }
        looked = true;
        for (long b : bank.values) {
            for (long n : entry.values) {
                if (n < 0) {
                    continue;  // -1 names no entry
                }
                l.bank = int(b);
                l.entry = int(n);
                l.kinds = kinds;
                result->lookups.push_back(l);
            }
        }
    }
    if (looked && kind != nullptr && !kind->ok) {
        unresolved(*kind);
    }
}

// Calls of `name` in a text: each one's position, its top-level arguments
// and the qualifier written before it ("ns" of "ns::name"). Declarations
// and definitions, which name parameter types, are left out.
template <typename Take>
void forEachCall(const std::string& text, const std::string& name, Take take) {
    for (size_t pos = text.find(name); pos != std::string::npos; pos = text.find(name, pos + 1)) {
        const bool identStart = pos == 0 || !isWordChar(text[pos - 1]);
        size_t open = pos + name.size();
        while (open < text.size() && text[open] == ' ') {
            open++;
        }
        if (!identStart || open >= text.size() || text[open] != '(') {
            continue;
        }
        std::vector<std::string> args;
        if (!splitArgs(text, open, &args) || std::any_of(args.begin(), args.end(), namesType)) {
            continue;
        }
        std::string qualifier;
        if (pos >= 2 && text.compare(pos - 2, 2, "::") == 0) {
            size_t qb = pos - 2;
            while (qb > 0 && isWordChar(text[qb - 1])) {
                qb--;
            }
            qualifier = text.substr(qb, pos - 2 - qb);
        }
        take(pos, args, qualifier);
    }
}

// A record's fields set one by one ("v.bank = A; v.packageEntry = B;"):
// for each record variable that sets the call's first-named field after
// the others, the fields' expressions as arguments, at the last field's
// position; a field not set in the same function leaves the record out.
template <typename Take>
void forEachRecord(const SourceFile& f, const std::vector<std::string>& fields, Take take) {
    const std::string& text = f.text;
    const std::string key = "." + fields[1];
    for (size_t pos = text.find(key); pos != std::string::npos; pos = text.find(key, pos + 1)) {
        size_t vb = pos;
        while (vb > 0 && isWordChar(text[vb - 1])) {
            vb--;
        }
        const std::string var = text.substr(vb, pos - vb);
        const Function* fn = enclosingFunction(f, pos);
        if (var.empty() || fn == nullptr) {
            continue;
        }
        const std::string body = text.substr(fn->begin, fn->end - fn->begin);
        std::vector<std::string> args;
        for (const std::string& field : fields) {
            const std::string set = var + "." + field;
            std::string value;
            for (size_t s = body.find(set); s != std::string::npos && value.empty(); s = body.find(set, s + 1)) {
                const size_t eq = skipSpace(body, s + set.size());
                const size_t semi = body.find(';', eq);
                if (!wholeWord(body, s, s + var.size()) || isWordChar(body[s + set.size()]) ||
                    eq + 1 >= body.size() || body[eq] != '=' || body[eq + 1] == '=' || semi == std::string::npos) {
                    continue;
                }
                value = trim(body.substr(eq + 1, semi - eq - 1));
            }
            if (value.empty()) {
                break;
            }
            args.push_back(value);
        }
        if (args.size() == fields.size()) {
            take(pos, args);
        }
    }
}

// The direct look-up calls of one file.
void scanDirect(const SourceFile& f, ScanResult* result, std::vector<Wrapper>* wrappers) {
    for (const LookupCall& call : lookupCalls()) {
        const auto site = [&](size_t pos, const std::vector<std::string>& args) {
            const Function* fn = enclosingFunction(f, pos);
            takeSite(
                f, pos, call, call.name, &args,
                [&](int a) { return size_t(a) < args.size() ? argValue(f, fn, args[size_t(a)], call.traced) : ArgValue{}; },
                result, wrappers);
        };
        if (call.fields.empty()) {
            forEachCall(f.text, call.name,
                        [&](size_t pos, const std::vector<std::string>& args, const std::string&) { site(pos, args); });
        } else {
            forEachRecord(f, call.fields, site);
        }
    }
}

// The calls of a wrapper in one file that sees it.
void scanWrapperCalls(const SourceFile& f, const Wrapper& w, ScanResult* result, std::vector<Wrapper>* wrappers) {
    forEachCall(f.text, w.name, [&](size_t pos, const std::vector<std::string>& args, const std::string& qualifier) {
        // "ns::name" calls the wrapper written under that name or in that namespace.
        if (!qualifier.empty() && qualifier != w.qualifier &&
            w.home->text.find("namespace " + qualifier) == std::string::npos) {
            return;
        }
        // "p->name" and "o.name" call a member function, never a free one.
        const bool member = (pos >= 1 && f.text[pos - 1] == '.') || (pos >= 2 && f.text.compare(pos - 2, 2, "->") == 0);
        if (member && w.qualifier.empty()) {
            return;
        }
        const Function* fn = enclosingFunction(f, pos);
        takeSite(
            f, pos, *w.call, w.name, nullptr,
            [&](int a) {
                const auto c = w.fixed.find(a);
                if (c != w.fixed.end()) {
                    return c->second;
                }
                const auto& [p, suffix] = w.params.at(a);
                return size_t(p) < args.size() ? argValue(f, fn, args[size_t(p)] + suffix, true) : ArgValue{};
            },
            result, wrappers);
    });
}

// Prepares a comment-free text whose own constants are already in `scope`:
// its arrays, const locals and functions, and its short names for other
// constants ("constexpr int B = PEDALGAME01_BANK;").
void prepare(SourceFile& f) {
    const std::string& text = f.text;
    for (size_t i = 0; i < text.size(); i++) {
        size_t n = 0;
        size_t vb = 0;
        size_t ve = 0;
        if (!assignmentAt(text, i, identifierEnd, &n, &vb, &ve)) {
            continue;
        }
        const size_t semi = skipSpace(text, ve);
        if (semi >= text.size() || text[semi] != ';') {
            continue;
        }
        const std::string name = text.substr(i, n - i);
        long v = 0;
        if (!f.scope.own.count(name) && resolve(text.substr(vb, ve - vb), f.scope, &v)) {
            f.scope.own[name].insert(v);
        }
        i = semi;
    }
    f.scope.arrays = collectArrays(text);
    f.scope.locals = collectLocals(text);
    f.functions = collectFunctions(text);
}

// Scans prepared files: the direct look-ups, then the calls of the
// wrappers found, round by round, in the files that see each wrapper.
ScanResult scanFiles(const std::vector<SourceFile>& files,
                     const std::function<bool(const SourceFile&, const Wrapper&)>& sees) {
    ScanResult result;
    std::vector<Wrapper> found;
    for (const SourceFile& f : files) {
        scanDirect(f, &result, &found);
    }
    std::set<std::string> known;
    for (int round = 0; round < 6 && !found.empty(); round++) {
        std::vector<Wrapper> next;
        for (const Wrapper& w : found) {
            // A wrapper is followed once, however many of its calls pass
            // the same parameters on.
            if (!known.insert(wrapperKey(w)).second) {
                continue;
            }
            for (const SourceFile& f : files) {
                if (sees(f, w)) {
                    scanWrapperCalls(f, w, &result, &next);
                }
            }
        }
        found.swap(next);
    }
    // A call followed two ways (its own entry and the helper it is written
    // with) gives each look-up once.
    std::set<std::string> seen;
    std::vector<Lookup> lookups;
    for (const Lookup& l : result.lookups) {
        std::string key = l.file + ":" + std::to_string(l.line) + " " + l.call + " " + std::to_string(l.bank) + " " +
                          std::to_string(l.entry);
        for (const std::string& k : l.kinds) {
            key += " " + k;
        }
        if (seen.insert(key).second) {
            lookups.push_back(l);
        }
    }
    result.lookups.swap(lookups);
    return result;
}

}  // namespace

ScanResult ScanSource(const std::string& path, const std::string& rawText,
                      const std::map<std::string, std::set<long>>& constants) {
    std::vector<SourceFile> files(1);
    files[0].path = path;
    files[0].text = stripComments(rawText);
    files[0].scope.own = collectConstants(files[0].text);
    files[0].scope.others = &constants;
    prepare(files[0]);
    return scanFiles(files, [](const SourceFile&, const Wrapper&) { return true; });
}

ScanResult ScanTree(const std::string& root, const std::vector<std::string>& folders) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> texts;  // path relative to root -> text
    for (const std::string& folder : folders) {
        const fs::path dir = fs::path(root) / folder;
        if (!fs::exists(dir)) {
            continue;
        }
        for (const auto& f : fs::recursive_directory_iterator(dir)) {
            const std::string ext = f.path().extension().string();
            if (!f.is_regular_file() || (ext != ".cpp" && ext != ".h")) {
                continue;
            }
            std::string text;
            if (ReadFile(f.path().string(), &text)) {
                texts[fs::relative(f.path(), root).generic_string()] = text;
            }
        }
    }
    // Each file is stripped and its constants read once.
    std::vector<SourceFile> files(texts.size());
    std::map<std::string, size_t> byPath;
    Constants global;
    size_t n = 0;
    for (const auto& [path, text] : texts) {
        SourceFile& f = files[n];
        byPath[path] = n++;
        f.path = path;
        f.text = stripComments(text);
        f.scope.own = collectConstants(f.text);
        f.includes = includedHeaders(text);
        for (const auto& [name, vals] : f.scope.own) {
            global[name].insert(vals.begin(), vals.end());
        }
    }
    std::vector<Constants> ownConstants;
    for (const SourceFile& f : files) {
        ownConstants.push_back(f.scope.own);
    }
    for (SourceFile& f : files) {
        // Names from the headers the file includes come before names that
        // are unique across the tree.
        for (const std::string& header : f.includes) {
            auto h = byPath.find(header);
            if (h != byPath.end()) {
                f.scope.included.push_back(&ownConstants[h->second]);
                f.scope.includedTexts.push_back(&files[h->second].text);
            }
        }
        f.scope.others = &global;
        prepare(f);
    }
    // A wrapper is seen by its own file and by files that include its file
    // or a header that names it and that its file includes (its own
    // header; another game's function of the same name stays apart).
    const auto sees = [&](const SourceFile& f, const Wrapper& w) {
        if (&f == w.home) {
            return true;
        }
        for (const std::string& header : f.includes) {
            auto h = byPath.find(header);
            if (h == byPath.end()) {
                continue;
            }
            const SourceFile& hf = files[h->second];
            if (&hf == w.home) {
                return true;
            }
            const size_t at = hf.text.find(w.name + "(");
            const bool declares = at != std::string::npos && (at == 0 || !isWordChar(hf.text[at - 1]));
            if (declares && std::find(w.home->includes.begin(), w.home->includes.end(), header) !=
                                w.home->includes.end()) {
                return true;
            }
        }
        return false;
    };
    return scanFiles(files, sees);
}

std::vector<std::string> CheckLookups(const Manifest& manifest, const std::vector<Lookup>& lookups) {
    std::vector<std::string> problems;
    for (const Lookup& l : lookups) {
        if (l.kinds.count("movie")) {
            const std::string where = l.file + ":" + std::to_string(l.line) + " " + l.call + "(movie " +
                                      std::to_string(l.entry) + "): ";
            if (l.entry < 0 || l.entry >= SFD_MOVIE_NUM) {
                problems.push_back(where + "no such movie");
                continue;
            }
            const std::string file = SfdNameTbl[l.entry];
            const bool listed = std::any_of(manifest.movies.begin(), manifest.movies.end(),
                                            [&](const MovieRow& m) { return m.file == file; });
            if (!listed) {
                problems.push_back(where + file + " not in the manifest");
            }
            continue;
        }
        const std::string where = l.file + ":" + std::to_string(l.line) + " " + l.call + "(" +
                                  std::to_string(l.bank) + ", " + std::to_string(l.entry) + "): ";
        if (l.kinds.count("cue")) {
            // The pack's bank: the sound pack in its first entry.
            const EntryRow* pack = nullptr;
            for (const auto& [b, rows] : manifest.banks) {
                const auto first = rows.entries.find(0);
                if (first != rows.entries.end() && first->second.kind == "HSND" && BankNoToPackId(b) == l.bank) {
                    pack = &first->second;
                }
            }
            if (pack == nullptr) {
                problems.push_back(where + "no sound pack " + std::to_string(l.bank) + " in the manifest");
                continue;
            }
            const auto cues = pack->props.find("cues");
            const std::string list = "," + (cues == pack->props.end() ? std::string("0") : cues->second) + ",";
            if (list.find("," + std::to_string(l.entry) + ",") == std::string::npos) {
                problems.push_back(where + "cue not in its pack's row");
            }
            continue;
        }
        auto bank = manifest.banks.find(l.bank);
        if (bank == manifest.banks.end()) {
            problems.push_back(where + "bank not in the manifest");
            continue;
        }
        if (l.entry < 0) {
            continue;  // a bank request: the bank row is enough
        }
        if (l.kinds.count("object")) {
            int models = 0;
            for (const auto& [i, row] : bank->second.entries) {
                models += row.kind == "HMDL" || row.kind == "VMDL";
            }
            if (models <= l.entry) {
                problems.push_back(where + "the bank has " + std::to_string(models) + " models");
            }
            continue;
        }
        auto entry = bank->second.entries.find(l.entry);
        if (entry == bank->second.entries.end()) {
            problems.push_back(where + "entry not in the manifest");
            continue;
        }
        if (!l.kinds.empty() && !l.kinds.count(entry->second.kind)) {
            problems.push_back(where + "the manifest gives kind " + entry->second.kind);
        }
    }
    return problems;
}

const std::vector<KnownLookup>& KnownLookups() {
    static const char* const kStagedGameOver =
        "the staged game over's falling motions: nothing in the game constructs that screen (game_over.h)";
    static const std::vector<KnownLookup> known = {
        {"game/hud/ui_loading.cpp", "CsNewCrops(112, 211): the manifest gives kind HCSC",
         "the crops entry stands for the texture only in a bank that ends before the texture"},
        {"game/screens/game_over.cpp", "DataMgr_GetNodeMotion(354, 12): bank not in the manifest", kStagedGameOver},
        {"game/screens/game_over.cpp", "DataMgr_GetNodeMotion(354, 13): bank not in the manifest", kStagedGameOver},
        {"game/screens/game_over.cpp", "DataMgr_GetNodeMotion(357, 27): entry not in the manifest", kStagedGameOver},
        {"game/screens/game_over.cpp", "DataMgr_GetNodeMotion(357, 28): entry not in the manifest", kStagedGameOver},
        {"game/screens/game_over.cpp", "DataMgr_GetNodeMotion(357, 29): entry not in the manifest", kStagedGameOver},
        {"game/screens/game_over.cpp", "DataMgr_GetNodeMotion(357, 30): entry not in the manifest", kStagedGameOver},
        {"game/stage/motdoor.cpp", "dataOfKind(244, 1): bank not in the manifest",
         "a morph door's morph motion: the tree has no writer of morph data, and no stage data places the door"},
        {"game/stage/motdoor.cpp", "dataOfKind(244, 3): bank not in the manifest",
         "a morph door's morph target: the tree has no writer of morph data, and no stage data places the door"},
        {"game/stage/motdoor.cpp", "ArticleGetMotion(244, 2): bank not in the manifest",
         "a morph door's motion: no stage data places the door"},
        {"game/stage/motdoor.cpp", "dataOfKind(251, 1): bank not in the manifest",
         "the other morph door's morph motion: the tree has no writer of morph data, and no stage data places it"},
        {"game/stage/motdoor.cpp", "dataOfKind(251, 3): bank not in the manifest",
         "the other morph door's morph target: the tree has no writer of morph data, and no stage data places it"},
        {"game/stage/motdoor.cpp", "ArticleGetMotion(251, 2): bank not in the manifest",
         "the other morph door's motion: no stage data places it"},
    };
    return known;
}

LookupVerdict JudgeLookups(const std::vector<std::string>& reports, const std::vector<KnownLookup>& known) {
    LookupVerdict v;
    std::vector<bool> met(known.size());
    for (const std::string& r : reports) {
        bool listed = false;
        for (size_t k = 0; k < known.size(); k++) {
            // "<file>:<line> <look-up>"
            const std::string file = std::string(known[k].file) + ":";
            if (r.rfind(file, 0) == 0 && r.find(std::string(" ") + known[k].lookup) != std::string::npos) {
                if (!listed) {
                    v.allowed.push_back(r + " (allowed: " + known[k].reason + ")");
                }
                listed = true;
                met[k] = true;
            }
        }
        if (!listed) {
            v.problems.push_back(r);
        }
    }
    for (size_t k = 0; k < known.size(); k++) {
        if (!met[k]) {
            v.stale.push_back(std::string(known[k].file) + " " + known[k].lookup +
                              ": allowed but no longer reported; take it off the known list");
        }
    }
    return v;
}

}  // namespace makefs
