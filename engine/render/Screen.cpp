/*
 * Holds the screen size as two globals that start at 720 x 1280 and change only together.
 */
#include "engine/render/Screen.h"

namespace engine {

namespace {
constexpr int kDefaultWidth = 720;
constexpr int kDefaultHeight = 1280;
int gWidth = kDefaultWidth;
int gHeight = kDefaultHeight;
}  // namespace

int Screen::width() { return gWidth; }
int Screen::height() { return gHeight; }

void Screen::SetResolution(int width, int height) {
    // One bad side rejects both: SetResolution(0, 900) keeps the old pair.
    if (width <= 0 || height <= 0) return;
    gWidth = width;
    gHeight = height;
}

void Screen::ResetResolution() {
    gWidth = kDefaultWidth;
    gHeight = kDefaultHeight;
}

}  // namespace engine
