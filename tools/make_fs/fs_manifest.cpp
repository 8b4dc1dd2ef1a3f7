#include "tools/make_fs/fs_manifest.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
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

bool resolve(const std::string& arg, const std::map<std::string, std::set<long>>& own,
             const std::map<std::string, std::set<long>>& others, long* out) {
    std::string a = arg;
    const size_t scope = a.rfind("::");
    if (scope != std::string::npos) {
        a = a.substr(scope + 2);
    }
    if (parseInt(a, out)) {
        return true;
    }
    for (const auto* table : {&own, &others}) {
        auto it = table->find(a);
        if (it != table->end() && it->second.size() == 1) {
            *out = *it->second.begin();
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
        static const std::regex cmp(R"(^\)\s*[!=]=\s*DATA_KIND_([A-Z]{4}))");
        const size_t close = text.find(')', pos + head.size() + args[0].size() + args[1].size());
        std::smatch m;
        const std::string rest = text.substr(close, 40);
        if (std::regex_search(rest, m, cmp)) {
            kinds.insert(m[1]);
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
    const std::string text = stripComments(rawText);
    std::map<std::string, std::set<long>> out;
    static const std::regex assign(R"(\b([A-Z][A-Z0-9_]*|k[A-Z][A-Za-z0-9_]*)\s*=\s*(-?(?:0x[0-9A-Fa-f]+|\d+))\s*[,;}\n])");
    static const std::regex define(R"(#define\s+([A-Za-z_]\w*)\s+(-?(?:0x[0-9A-Fa-f]+|\d+))\s*\n)");
    for (const std::regex* re : {&assign, &define}) {
        for (auto it = std::sregex_iterator(text.begin(), text.end(), *re); it != std::sregex_iterator(); ++it) {
            long v = 0;
            if (parseInt((*it)[2], &v)) {
                out[(*it)[1]].insert(v);
            }
        }
    }
    return out;
}

ScanResult ScanSource(const std::string& path, const std::string& rawText,
                      const std::map<std::string, std::set<long>>& constants) {
    ScanResult result;
    const std::string text = stripComments(rawText);
    std::map<std::string, std::set<long>> own = CollectConstants(rawText);
    // A file's short name for another constant ("constexpr int B =
    // PEDALGAME01_BANK;") takes that constant's value.
    static const std::regex alias(R"(\b([A-Z][A-Z0-9_]*|k[A-Z][A-Za-z0-9_]*)\s*=\s*([A-Za-z_]\w*)\s*;)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), alias); it != std::sregex_iterator(); ++it) {
        long v = 0;
        if (!own.count((*it)[1]) && resolve((*it)[2], own, constants, &v)) {
            own[(*it)[1]].insert(v);
        }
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
            bool declaration = false;
            for (const std::string& a : args) {
                if (a.find(' ') != std::string::npos && std::regex_search(a, std::regex(R"(^(const\s+)?(int|unsigned|void|char|float))"))) {
                    declaration = true;
                }
            }
            if (declaration) {
                continue;
            }
            if (call.movieArg >= 0) {
                long movie = 0;
                if (int(args.size()) <= call.movieArg || !resolve(args[size_t(call.movieArg)], own, constants, &movie)) {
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
            if (int(args.size()) <= call.bankArg || !resolve(args[size_t(call.bankArg)], own, constants, &bank)) {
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
                if (int(args.size()) <= e.first || !resolve(args[size_t(e.first)], own, constants, &entry)) {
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
    std::map<std::string, std::map<std::string, std::set<long>>> perFile;
    std::map<std::string, std::set<long>> global;
    for (const auto& [path, text] : texts) {
        perFile[path] = CollectConstants(text);
        for (const auto& [n, vals] : perFile[path]) {
            global[n].insert(vals.begin(), vals.end());
        }
    }
    ScanResult all;
    static const std::regex include(R"(#include\s+"([^"]+)\")");
    for (const auto& [path, text] : texts) {
        // Names from the headers the file includes come before names that
        // are unique across the tree.
        std::map<std::string, std::set<long>> visible;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), include); it != std::sregex_iterator(); ++it) {
            auto h = perFile.find((*it)[1]);
            if (h != perFile.end()) {
                for (const auto& [n, vals] : h->second) {
                    visible[n].insert(vals.begin(), vals.end());
                }
            }
        }
        for (const auto& [n, vals] : global) {
            if (!visible.count(n)) {
                visible[n] = vals;
            }
        }
        ScanResult r = ScanSource(path, text, visible);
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
