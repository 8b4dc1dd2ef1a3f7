// libFuzzer target: arbitrary bytes as an "MBUN" text bank. Every text whose
// start lies inside the input is printed as 16-bit and as 8-bit text into a
// small box, measured, laid out, registered and drawn; the box's cursor and
// rows must stay inside the grid and the sized readers must agree with the
// plain ones. Bytes 4 to 7, which the bank readers do not read, choose the
// font and the box.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/hy_font.h"
#include "toolkit/text/ml_text.h"

namespace {

constexpr unsigned TEXT_LIMIT = 64;

void check(bool ok) {
    if (!ok) {
        abort();
    }
}

void checkBox(const MlText& box) {
    if (box.GetColumns() == 0) {
        check(box.GetCursorColumn() == 0 && box.GetCursorRow() == 0);
        return;
    }
    check(box.GetCursorColumn() >= 0 && box.GetCursorColumn() < box.GetColumns());
    check(box.GetCursorRow() >= 0 && box.GetCursorRow() < box.GetLines());
    check(box.GetFirstRow() >= 0 && box.GetFirstRow() < box.GetLines());
}

void exercise(MlText& box, HyFont& font, const uint8_t* text, const uint8_t* end, int width) {
    const auto* text16 = reinterpret_cast<const unsigned short*>(text);
    int w1 = -1, h1 = -1, w2 = -1, h2 = -1;
    box.GetWidthHeight(text16, &w1, &h1);
    box.GetWidthHeight2(text16, &w2, &h2);
    check(w1 >= 0 && h1 >= 0 && w2 >= w1 && h2 == h1);
    const auto* stop = reinterpret_cast<const uint8_t*>(box.Print(text16));
    check(stop >= text && stop + 2 <= end);
    checkBox(box);
    box.GetWidthHeight(reinterpret_cast<const char*>(text), &w1, &h1);
    check(w1 >= 0 && h1 >= 0);
    const auto* stop8 = reinterpret_cast<const uint8_t*>(box.Print(reinterpret_cast<const char*>(text)));
    check(stop8 >= text && stop8 < end && (box.GetColumns() == 0 || *stop8 == 0));
    checkBox(box);
    box.Centering(width, 0);
    box.AlignAll(MLTEXT_ALIGN(width & 3), width);
    box.AlignLine(MLTEXT_ALIGN((width >> 2) & 3), width);
    box.Registration();
    box.Draw();
    font.drawing = 0;
    checkBox(box);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    // Two zero bytes end every even-aligned text inside the buffer; a third
    // ends the odd-aligned ones. The plain readers trust a bank's 20-byte
    // header, so a shorter input is padded to it.
    std::vector<uint8_t> bank(data, data + size);
    bank.resize((size < 20 ? 20 : size) + 3, 0);
    const uint8_t* end = bank.data() + bank.size();
    const uint8_t pick = size > 4 ? data[4] : 0;
    const uint8_t columns = size > 5 ? data[5] : 7;
    const int width = size > 6 ? int(int8_t(data[6])) * 4 : 100;

    HyFont font;
    font.asciiData = pick & 1;
    font.extended = (pick >> 1) & 1;
    font.proportional = (pick >> 2) & 1;
    font.glyphWidth = (pick & 0x80) ? 0 : 8 + (pick >> 3 & 15);
    font.glyphHeight = font.glyphWidth;
    MlText box(columns % 9, 1 + (columns >> 4) % 4, &font);

    const unsigned count = MlTextGetMaxLine(bank.data());
    const unsigned sized = MlTextGetMaxLine(bank.data(), unsigned(size));
    check(sized == 0 || sized == count);
    if (size < 20 || count == 0) {
        return 0;
    }
    const uint64_t tableEnd = 20 + 4 * uint64_t(count);
    for (unsigned n = 0; n < count && n < TEXT_LIMIT && 24 + 4 * uint64_t(n) <= size; ++n) {
        uint32_t offset;
        std::memcpy(&offset, data + 20 + 4 * n, 4);
        const uint64_t start = tableEnd + offset;
        if (start >= size) {
            continue;
        }
        const auto* text = reinterpret_cast<const uint8_t*>(MlTextGetTextPtr(bank.data(), n));
        check(text == bank.data() + start);
        const auto* bounded = reinterpret_cast<const uint8_t*>(MlTextGetTextPtr(bank.data(), n, unsigned(bank.size())));
        check(bounded == nullptr || bounded == text);
        check(sized == 0 || bounded == text);
        exercise(box, font, text, end, width);
    }
    return 0;
}
