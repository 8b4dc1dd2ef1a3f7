#include "tools/make_fs/log_check.h"


namespace logcheck {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The length of the run of characters from the start of text that pass.
template <typename Pass>
size_t RunOf(std::string_view text, Pass pass) {
    size_t n = 0;
    while (n < text.size() && pass(text[n])) {
        n++;
    }
    return n;
}

}  // namespace

bool Matches(std::string_view pattern, std::string_view text) {
    if (pattern.empty()) {
        return text.empty();
    }
    const char p = pattern[0];
    const std::string_view rest = pattern.substr(1);
    // The tokens that match a run: each length of the run is tried in turn.
    size_t run = 0;
    size_t least = 1;
    switch (p) {
    case '*':
        run = text.size();
        least = 0;
        break;
    case '~':
        run = RunOf(text, [](char c) { return c != ' '; });
        break;
    case '#':
        run = RunOf(text, IsDigit);
        break;
    case '!': {
        const size_t digits = RunOf(text, IsDigit);
        if (text.substr(0, digits).find_first_not_of('0') == std::string_view::npos) {
            return false;
        }
        return Matches(rest, text.substr(digits));
    }
    case '%': {
        if (text.substr(0, 2) != "0x") {
            return false;
        }
        const size_t digits = RunOf(text.substr(2), IsHexDigit);
        if (text.substr(2, digits).find_first_not_of('0') == std::string_view::npos) {
            return false;
        }
        return Matches(rest, text.substr(2 + digits));
    }
    default:
        return !text.empty() && text[0] == p && Matches(rest, text.substr(1));
    }
    for (size_t n = least; n <= run; n++) {
        if (Matches(rest, text.substr(n))) {
            return true;
        }
    }
    return false;
}

namespace {

// The message of an error-system line: what follows the address field (eight
// hexadecimal digits closed by '/', or by "(TAG)/"); false for other lines.
bool ErrorMessage(std::string_view line, std::string_view* message) {
    if (line.size() < 9 || RunOf(line.substr(0, 8), IsHexDigit) != 8) {
        return false;
    }
    size_t at = 8;
    if (line[at] == '(') {
        const size_t close = line.find(")/", at);
        if (close == std::string_view::npos) {
            return false;
        }
        at = close + 1;
    } else if (line[at] != '/') {
        return false;
    }
    *message = line.substr(at + 1);
    return true;
}

// The engine's progress notices printed through the error print, and the
// operator test mode's (the stored settings, two pages' destructors), each
// matched without the message's trailing blanks. A shader size of 0 is a
// shader that was not found, so only sizes above 0 are notices.
constexpr std::string_view kNotices[] = {
    "assigned: ~ as *",
    "unassigned: ~ as *",
    "STDSHADER SIZE !",
    "SHADER_SIZE ~.vert:%  ~.frag:%",
    "=== [#](#:#:#) ===",
    "Buffer::Create Texture",
    "bufferini #, # : #, #",
    "CommonTexDelete # #",
    "#: vol = #",
    "SAVE PARAM",
    "TCL_GAMEASG_MENU::~TCL_GAMEASG_MENU()",
    "TCL_GUNSETTING_MENU::~TCL_GUNSETTING_MENU()",
};

bool Contains(std::string_view line, std::string_view part) { return line.find(part) != std::string_view::npos; }

bool StartsWith(std::string_view line, std::string_view part) { return line.substr(0, part.size()) == part; }

}  // namespace

Level LevelOf(std::string_view line, bool laterStart) {
    // Either heap's report: the scene kit's comes without a newline, so it
    // may stand anywhere in a line.
    if (Contains(line, "Illegal free call")) {
        return Level::Fatal;
    }
    if (StartsWith(line, "ArcadeInit: Fatal error.")) {
        return Level::Fatal;
    }
    // A stand-in's state file that is there but cannot be read: the game
    // does not start, or the device that keeps it does not open.
    if (StartsWith(line, "state: cannot read the state file ")) {
        return Level::Fatal;
    }
    if (StartsWith(line, "[Doz][Err]") || StartsWith(line, "JvsSend: err=") ||
        StartsWith(line, "JvsReceive: err=") || StartsWith(line, "Err: JVS node was not found")) {
        return Level::Error;
    }
    if (StartsWith(line, "ArcadeInit: ") && Contains(line, " broken.(code=")) {
        // The board leaves the factory with its static record, which is
        // never written back: broken, it is broken at every start.
        if (StartsWith(line, "ArcadeInit: AM_SYSDATA_STATIC ")) {
            return Level::Error;
        }
        return laterStart ? Level::Error : Level::Warning;
    }
    if (StartsWith(line, "JvsReceive: time out")) {
        return Level::Warning;
    }
    std::string_view message;
    if (ErrorMessage(line, &message)) {
        message = message.substr(0, message.find_last_not_of(' ') + 1);
        for (std::string_view notice : kNotices) {
            if (Matches(notice, message)) {
                return Level::Notice;
            }
        }
        return Level::Error;
    }
    return Level::Plain;
}

// The lines a replayed run expects at error or fatal level. An entry names
// the whole line as a pattern (see Matches) and why the run prints it.
const std::vector<Expected>& ExpectedLines() {
    static const char* const kSharedPreview =
        "the preview pictures of games 2, 9, 11, 13, 18, 22 and 25 name entry 0 of their preview bank as scene, "
        "crops and texture alike; one entry holds one kind";
    static const std::vector<Expected> expected = {
        {"00000000/DataMgr: bank 141 entry 0, ~ asked: it holds HCSA", kSharedPreview},
        {"00000000/DataMgr: bank 147 entry 0, ~ asked: it holds HCSA", kSharedPreview},
        {"00000000/DataMgr: bank 148 entry 0, ~ asked: it holds HCSA", kSharedPreview},
        {"00000000/DataMgr: bank 149 entry 0, ~ asked: it holds HCSA", kSharedPreview},
        {"00000000/DataMgr: bank 153 entry 0, ~ asked: it holds HCSA", kSharedPreview},
        {"00000000/DataMgr: bank 156 entry 0, ~ asked: it holds HCSA", kSharedPreview},
        {"00000000/DataMgr: bank 157 entry 0, ~ asked: it holds HCSA", kSharedPreview},
    };
    return expected;
}

Checker::Checker(const std::vector<Expected>& expected) : expected_(expected) {}

void Checker::Feed(std::string_view text) {
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n')) {
        pending_.append(text.substr(0, at));
        judge(pending_);
        pending_.clear();
        text.remove_prefix(at + 1);
    }
    pending_.append(text);
}

void Checker::Finish() {
    if (!pending_.empty()) {
        judge(pending_);
        pending_.clear();
    }
}

void Checker::judge(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (Contains(line, kRestartLine)) {
        laterStart_ = true;
        return;
    }
    const Level level = LevelOf(line, laterStart_);
    if (level != Level::Error && level != Level::Fatal) {
        return;
    }
    for (const Expected& e : expected_) {
        if (Matches(e.pattern, line)) {
            return;
        }
    }
    unexpected_.append(line);
    unexpected_ += '\n';
    count_++;
}

std::string UnexpectedErrors(const std::string& log, const std::vector<Expected>& expected) {
    Checker checker(expected);
    checker.Feed(log);
    checker.Finish();
    return checker.Unexpected();
}

}  // namespace logcheck
