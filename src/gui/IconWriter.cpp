// vellicor-icon: writes the application icon as a PNG for the desktop's menus.

#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "gui/Artwork.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vellicor-icon PIXELS FILE.png\n");
        return 2;
    }
    const int pixels = std::atoi(argv[1]);
    if (pixels < 16 || pixels > 1024) {
        std::fprintf(stderr, "vellicor-icon: PIXELS must be 16 .. 1024\n");
        return 2;
    }
    if (!vellicor::AppIconImage(pixels).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "vellicor-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
