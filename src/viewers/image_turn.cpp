/*
 * Brings any count of quarter turns into 0 to 3 and applies it to sizes and pictures.
 */
#include "viewers/image_turn.h"

#include <QTransform>

// In C++ -1 % 4 is -1; adding 4 and reducing again gives 3, one turn back as three forward.
int normalTurns(int turns) { return ((turns % 4) + 4) % 4; }

QSize turnedSize(QSize size, int turns) {
    return normalTurns(turns) % 2 ? size.transposed() : size;
}

QImage turnImage(const QImage& image, int turns) {
    const int t = normalTurns(turns);
    if (t == 0 || image.isNull()) return image;
    // Whole quarter turns move pixels without resampling.
    return image.transformed(QTransform().rotate(90.0 * t));
}
