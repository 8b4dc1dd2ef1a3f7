/*
 * Takes the frame just drawn out of OpenGL's back buffer and writes, reads and measures it as
 * plain RGB bytes, three a pixel with no padding between rows. In memory a frame read back keeps
 * OpenGL's order, bottom row first, and the turn to top first happens while the file is written.
 * Loaded pixels stay top first, so PixelAt and Save would show them upside down; the two measures
 * do not depend on the order.
 */
#include "tools/make_fs/photo.h"

#include <GL/gl.h>

#include <fstream>

namespace photo {

std::vector<uint8_t> ReadBack(int w, int h) {
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    // OpenGL's default alignment of 4 would pad a 5 pixel row from 15 bytes to 16 and write past
    // the vector's end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

bool Save(const std::string& path, int w, int h) { return Save(path, w, h, ReadBack(w, h)); }

bool Save(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    for (int y = h - 1; y >= 0; y--) {
        f.write(reinterpret_cast<const char*>(rgb.data() + size_t(y) * size_t(w) * 3), std::streamsize(w) * 3);
    }
    return bool(f.flush());
}

bool Load(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb) {
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int max = 0;
    if (!(f >> magic >> *w >> *h >> max) || magic != "P6" || max != 255 || *w <= 0 || *h <= 0) {
        return false;
    }
    // Exactly one whitespace byte parts the header from the pixels; skipping more could swallow
    // pixel bytes that look like spaces.
    f.get();
    rgb->resize(size_t(*w) * size_t(*h) * 3);
    return bool(f.read(reinterpret_cast<char*>(rgb->data()), std::streamsize(rgb->size())));
}

uint32_t PixelAt(const std::vector<uint8_t>& rgb, int w, int h, int x, int y) {
    // With h 480, the screen's row 0 is stored row 479.
    const size_t at = 3 * (size_t(h - 1 - y) * size_t(w) + size_t(x));
    return uint32_t(rgb[at]) << 16 | uint32_t(rgb[at + 1]) << 8 | rgb[at + 2];
}

int ColourCount(const std::vector<uint8_t>& rgb) {
    std::vector<bool> seen(1 << 15, false);
    int n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const unsigned key = unsigned(rgb[i] >> 3) << 10 | unsigned(rgb[i + 1] >> 3) << 5 | unsigned(rgb[i + 2] >> 3);
        if (!seen[key]) {
            seen[key] = true;
            n++;
        }
    }
    return n;
}

double LitShare(const std::vector<uint8_t>& rgb) {
    const size_t pixels = rgb.size() / 3;
    if (pixels == 0) {
        return 0.0;
    }
    size_t lit = 0;
    for (size_t i = 0; i < pixels * 3; i += 3) {
        // The OR reaches 8 exactly when some channel does, as a value of 8 or more has bit 3 or a
        // higher one set.
        lit += (rgb[i] | rgb[i + 1] | rgb[i + 2]) >= 8 ? 1 : 0;
    }
    return double(lit) / double(pixels);
}

}  // namespace photo
