// 16-bit text for the string tests: built from ASCII or UTF-16 literals and
// read back as narrow text for readable assertions.
#pragma once

#include <string>
#include <vector>

class Text16 {
public:
    Text16(const char* ascii) {
        for (; *ascii; ++ascii) units_.push_back((unsigned char)*ascii);
        units_.push_back(0);
    }
    Text16(const char16_t* text) {
        for (; *text; ++text) units_.push_back((unsigned short)*text);
        units_.push_back(0);
    }
    // Text of n units taken as they are (zeros included), then a terminator.
    Text16(std::initializer_list<unsigned short> units) : units_(units) { units_.push_back(0); }

    unsigned short* p() { return units_.data(); }
    operator const unsigned short*() const { return units_.data(); }
    operator unsigned short*() { return units_.data(); }

private:
    std::vector<unsigned short> units_;
};

// Narrows terminated 16-bit text (units above 0xFF as "?").
inline std::string Narrow(const unsigned short* s) {
    std::string out;
    if (!s) return "(none)";
    for (; *s; ++s) out.push_back(*s < 0x100 ? char(*s) : '?');
    return out;
}
