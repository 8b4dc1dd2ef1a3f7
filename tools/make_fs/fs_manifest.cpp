#include "tools/make_fs/fs_manifest.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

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

bool isKind(const std::string& k) {
    static const std::set<std::string> kinds = {"HMDL", "HMOT", "HMAT", "HTEX", "HTSF", "HCCL", "HBCL",
                                                "HCAM", "HLIT", "ABDA", "ABRS", "HCSA", "HCSC", "HNFN",
                                                "HMMT", "HMRT", "HTTB", "HSND", "HDDM", "VMDL"};
    return kinds.count(k) != 0;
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
    const Constants* others = nullptr;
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
};

const std::set<std::string> kTextureKinds = {"HTEX", "HTSF", "HTTB", "HDDM"};

const std::vector<LookupCall>& lookupCalls() {
    static const std::vector<LookupCall> calls = {
        {"DataMgr_GetData", 0, {{1, {}}}},
        {"DataMgr_GetKind", 0, {{1, {}}}},
        {"DataMgr_GetObject3D", 0, {{1, {"object"}}}},
        {"DuplicateObject3D", 0, {{1, {"object"}}}},
        // The pedal games' checked fetches (pedal_frame.h).
        {"PedalGetObject3D", 0, {{1, {"object"}}}},
        {"PedalDuplicateObject3D", 0, {{1, {"object"}}}},
        {"PedalGetData", 0, {{1, {}}}},
        // Kind-checked look-ups: the entry must be written with a kind the getter accepts.
        {"DataMgr_GetMotion", 0, {{1, {"HMOT", "HMAT"}}}},
        {"DataMgr_GetCameraMotion", 0, {{1, {"HCAM"}}}},
        {"DataMgr_GetLightMotion", 0, {{1, {"HLIT"}}}},
        {"DataMgr_GetModel", 0, {{1, {"HMDL", "VMDL"}}}},
        {"CsNewScene", 0, {{1, {"HCSA"}}}},
        {"CsGetBlock", 0, {{1, {"HCSA", "HCSC"}}}},
        {"CsNewCrops", 0, {{1, {"HCSC"}}, {2, kTextureKinds}}},
        {"Screen_BuildSprite", 4, {{5, {"HCSA"}}, {6, {"HCSC"}}, {7, kTextureKinds}}},
        // Effect packages: the effect data and the resources it is textured from.
        {"AvpVizovezo_LoadFromBank", 0, {{1, {"ABDA"}}, {2, {"ABRS"}}}},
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
    const size_t colons = a.rfind("::");
    if (colons != std::string::npos) {
        a = a.substr(colons + 2);
    }
    if (parseInt(a, out)) {
        return true;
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

// Scans one comment-free text whose own constants are already in `scope`.
ScanResult scanText(const std::string& path, const std::string& text, Scope& scope) {
    ScanResult result;
    // A file's short name for another constant ("constexpr int B =
    // PEDALGAME01_BANK;") takes that constant's value.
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
        if (!scope.own.count(name) && resolve(text.substr(vb, ve - vb), scope, &v)) {
            scope.own[name].insert(v);
        }
        i = semi;
    }
    for (const LookupCall& call : lookupCalls()) {
        const std::string name = call.name;
        for (size_t pos = text.find(name); pos != std::string::npos; pos = text.find(name, pos + 1)) {
            const bool identStart = pos == 0 || !(std::isalnum(static_cast<unsigned char>(text[pos - 1])) ||
                                                  text[pos - 1] == '_');
            size_t open = pos + name.size();
            while (open < text.size() && text[open] == ' ') {
                open++;
            }
            if (!identStart || open >= text.size() || text[open] != '(') {
                continue;
            }
            std::vector<std::string> args;
            if (!splitArgs(text, open, &args)) {
                continue;
            }
            // Declarations and definitions name parameter types.
            if (std::any_of(args.begin(), args.end(), namesType)) {
                continue;
            }
            if (call.movieArg >= 0) {
                long movie = 0;
                if (int(args.size()) <= call.movieArg || !resolve(args[size_t(call.movieArg)], scope, &movie)) {
                    result.unresolved++;
                    continue;
                }
                Lookup l;
                l.file = path;
                l.line = lineOf(text, pos);
                l.call = name;
                l.bank = -1;
                l.entry = int(movie);
                l.kinds = {"movie"};
                result.lookups.push_back(l);
                continue;
            }
            long bank = 0;
            if (int(args.size()) <= call.bankArg || !resolve(args[size_t(call.bankArg)], scope, &bank)) {
                result.unresolved++;
                continue;
            }
            if (call.entries.empty()) {
                Lookup l;
                l.file = path;
                l.line = lineOf(text, pos);
                l.call = name;
                l.bank = int(bank);
                l.entry = -1;
                result.lookups.push_back(l);
            }
            for (const auto& e : call.entries) {
                long entry = 0;
                if (int(args.size()) <= e.first || !resolve(args[size_t(e.first)], scope, &entry)) {
                    result.unresolved++;
                    continue;
                }
                if (entry < 0) {
                    continue;  // -1 names no entry
                }
                Lookup l;
                l.file = path;
                l.line = lineOf(text, pos);
                l.call = name;
                l.bank = int(bank);
                l.entry = int(entry);
                l.kinds = e.second;
                if (l.kinds.empty()) {
                    l.kinds = comparedKinds(text, args[size_t(call.bankArg)], args[size_t(e.first)]);
                }
                result.lookups.push_back(l);
            }
        }
    }
    return result;
}

}  // namespace

ScanResult ScanSource(const std::string& path, const std::string& rawText,
                      const std::map<std::string, std::set<long>>& constants) {
    const std::string text = stripComments(rawText);
    Scope scope;
    scope.own = collectConstants(text);
    scope.others = &constants;
    return scanText(path, text, scope);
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
    std::map<std::string, std::string> stripped;
    std::map<std::string, Constants> perFile;
    Constants global;
    for (const auto& [path, text] : texts) {
        const std::string& code = stripped[path] = stripComments(text);
        const Constants& own = perFile[path] = collectConstants(code);
        for (const auto& [n, vals] : own) {
            global[n].insert(vals.begin(), vals.end());
        }
    }
    ScanResult all;
    for (const auto& [path, text] : texts) {
        // Names from the headers the file includes come before names that
        // are unique across the tree.
        Scope scope;
        scope.own = perFile[path];
        for (const std::string& header : includedHeaders(text)) {
            auto h = perFile.find(header);
            if (h != perFile.end()) {
                scope.included.push_back(&h->second);
            }
        }
        scope.others = &global;
        ScanResult r = scanText(path, stripped[path], scope);
        all.lookups.insert(all.lookups.end(), r.lookups.begin(), r.lookups.end());
        all.unresolved += r.unresolved;
    }
    return all;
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

}  // namespace makefs
