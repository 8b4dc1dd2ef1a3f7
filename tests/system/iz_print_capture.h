// Test helper: routes the engine's prints to a collector (and optionally to
// standard error) for the life of the object, restoring the previous output
// settings afterwards.
#pragma once

#include <string>
#include <vector>

#include "system/iz_error.h"

class IzPrintCapture {
public:
    explicit IzPrintCapture(unsigned mode = IZ_ERROR_OUTPUT_CALLBACK, IzErrorOutputLevel level = 4)
        : savedMode_(IzErrorGetOutputMode()),
          savedLevel_(IzErrorGetOutputLevel()),
          savedCallback_(IzErrorGetOutputCallback()) {
        pieces().clear();
        IzErrorSetOutputMode(mode);
        IzErrorSetOutputLevel(level);
        IzErrorSetOutputCallback(&IzPrintCapture::collect);
    }
    ~IzPrintCapture() {
        IzErrorSetOutputMode(savedMode_);
        IzErrorSetOutputLevel(savedLevel_);
        IzErrorSetOutputCallback(savedCallback_);
    }
    IzPrintCapture(const IzPrintCapture&) = delete;
    IzPrintCapture& operator=(const IzPrintCapture&) = delete;

    // Every piece handed to the callback, in order.
    static std::vector<std::string>& pieces() {
        static std::vector<std::string> collected;
        return collected;
    }
    // All pieces joined.
    static std::string text() {
        std::string all;
        for (const std::string& piece : pieces()) {
            all += piece;
        }
        return all;
    }
    static void clear() { pieces().clear(); }

private:
    static void collect(const char* text) { pieces().push_back(text); }

    unsigned savedMode_;
    IzErrorOutputLevel savedLevel_;
    IzErrorOutputCallback savedCallback_;
};
