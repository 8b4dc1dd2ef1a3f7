// An off-screen frame buffer object (colour and depth) for the drawing tests,
// with pixel read-back and a PNG writer for pictures a person can look at.
// Needs a current GL context; pbuffer draws are read back through it.
#pragma once

// Gives a test a place to draw and a way to judge the result. FrameTarget leaves its buffers bound
// and the viewport set once constructed, so later draws land in it, and its read-back methods read
// whichever framebuffer is bound at that moment. Rows run from the bottom up, as in GL, and the
// screen helper and PNG writer flip them. comparePictures works on two such read-backs. The define
// has to precede the GL headers, which otherwise leave out the extension prototypes.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace nntest {

struct Rgba {
    int r, g, b, a;
};

struct PictureDiff {
    int covered;    // pixels of a that are not black
    int differing;  // pixels whose red, green or blue differ by more than the tolerance
};

// Compares two RGBA pictures of the same size.
inline PictureDiff comparePictures(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance)
{
    PictureDiff d = {0, 0};
    // Steps one pixel of four bytes at a time and stops at the end of the shorter picture; alpha
    // does not count.
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        bool differs = false;
        for (size_t c = 0; c < 3; ++c)
            differs |= std::abs(a[i + c] - b[i + c]) > tolerance;
        d.differing += differs;
        // A channel value of 8 still passes for black and 9 does not. Coverage looks at picture a
        // alone.
        d.covered += a[i] > 8 || a[i + 1] > 8 || a[i + 2] > 8;
    }
    return d;
}

class FrameTarget {
public:
    FrameTarget(int width, int height) : width_(width), height_(height)
    {
        glGenFramebuffersEXT(1, &fbo_);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo_);
        glGenRenderbuffersEXT(2, rb_);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rb_[0]);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, width, height);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, rb_[0]);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rb_[1]);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, rb_[1]);
        // An incomplete framebuffer is only recorded here, so callers have to ask ok() before they
        // draw.
        ok_ = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
        glViewport(0, 0, width, height);
    }
    // Needs the same GL context to be current still; framebuffer 0 is bound first so that drawing
    // returns to the default target.
    ~FrameTarget()
    {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDeleteFramebuffersEXT(1, &fbo_);
        glDeleteRenderbuffersEXT(2, rb_);
    }
    // A copy would hold the same GL names and delete them a second time.
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;

    bool ok() const { return ok_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Pixel in GL window coordinates (y grows upwards).
    Rgba pixel(int x, int y) const
    {
        uint8_t p[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }
    // Pixel in screen coordinates (y grows downwards from the top row).
    Rgba screenPixel(int x, int y) const { return pixel(x, height_ - 1 - y); }
    // Pixel at normalised device coordinates.
    Rgba ndcPixel(float x, float y) const
    {
        // Maps -1..1 onto the pixel grid: at width 256, x = 0.5 gives 1.5 * 0.5 * 256 = 192. A
        // coordinate of exactly 1 gives 256, one past the last column.
        return pixel(static_cast<int>((x + 1.0f) * 0.5f * width_), static_cast<int>((y + 1.0f) * 0.5f * height_));
    }
    // The whole colour buffer, RGBA rows bottom first.
    std::vector<uint8_t> rgba() const
    {
        std::vector<uint8_t> data(static_cast<size_t>(width_ * height_ * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
        return data;
    }

    // Saves the colour buffer as an 8-bit RGB PNG (stored deflate blocks).
    bool savePng(const std::string& path) const
    {
        const std::vector<uint8_t> data = rgba();
        std::vector<uint8_t> raw;
        // PNG wants the top row first and GL delivers the bottom row first, so y counts down. Each
        // row opens with filter byte 0, meaning unfiltered.
        for (int y = height_ - 1; y >= 0; --y) {
            raw.push_back(0);
            for (int x = 0; x < width_; ++x)
                raw.insert(raw.end(), &data[static_cast<size_t>((y * width_ + x) * 4)],
                           &data[static_cast<size_t>((y * width_ + x) * 4 + 3)]);
        }
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr)
            return false;
        static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        std::fwrite(sig, 1, 8, f);
        std::vector<uint8_t> header;
        putWord(header, static_cast<uint32_t>(width_));
        putWord(header, static_cast<uint32_t>(height_));
        header.insert(header.end(), {8, 2, 0, 0, 0});
        chunk(f, "IHDR", header);
        chunk(f, "IDAT", zlibStored(raw));
        chunk(f, "IEND", {});
        return std::fclose(f) == 0;
    }

private:
    // Appends big-endian, the byte order of PNG fields and of the zlib checksum: 0x00000102
    // becomes 0, 0, 1, 2.
    static void putWord(std::vector<uint8_t>& out, uint32_t v)
    {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<uint8_t>(v >> s));
    }
    static uint32_t crc32Of(const std::vector<uint8_t>& data)
    {
        uint32_t crc = 0xFFFFFFFFu;
        for (uint8_t byte : data) {
            crc ^= byte;
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }
    static std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& raw)
    {
        std::vector<uint8_t> z = {0x78, 0x01};
        size_t pos = 0;
        // Runs at least once, so empty input still yields the final block that a stream needs.
        do {
            // The 16-bit length field caps a stored block at 65535 bytes: 70000 bytes become one
            // block of 65535 and one of 4465, and only the second carries the final flag.
            const size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
            z.push_back(pos + n == raw.size() ? 1 : 0);
            z.push_back(static_cast<uint8_t>(n));
            z.push_back(static_cast<uint8_t>(n >> 8));
            z.push_back(static_cast<uint8_t>(~n));
            z.push_back(static_cast<uint8_t>(~n >> 8));
            z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
            pos += n;
        } while (pos < raw.size());
        // Adler-32 of the uncompressed bytes, stored with b in the upper half.
        uint32_t a = 1, b = 0;
        for (uint8_t byte : raw) {
            a = (a + byte) % 65521;
            b = (b + a) % 65521;
        }
        putWord(z, (b << 16) | a);
        return z;
    }
    static void chunk(FILE* f, const char* tag, const std::vector<uint8_t>& data)
    {
        // The length counts the data alone, while the CRC covers tag and data.
        std::vector<uint8_t> len;
        putWord(len, static_cast<uint32_t>(data.size()));
        std::fwrite(len.data(), 1, 4, f);
        std::vector<uint8_t> body(tag, tag + 4);
        body.insert(body.end(), data.begin(), data.end());
        std::fwrite(body.data(), 1, body.size(), f);
        std::vector<uint8_t> crc;
        putWord(crc, crc32Of(body));
        std::fwrite(crc.data(), 1, 4, f);
    }

    int width_;
    int height_;
    GLuint fbo_ = 0;
    GLuint rb_[2] = {0, 0};
    bool ok_ = false;
};

}  // namespace nntest
