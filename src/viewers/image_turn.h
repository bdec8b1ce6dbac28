#pragma once

#include <QImage>
#include <QSize>

// Quarter turns of the view, clockwise; any whole number, negative ones turn the other way.
int normalTurns(int turns);
QSize turnedSize(QSize size, int turns);
// The picture turned; the same picture for a whole number of full turns.
QImage turnImage(const QImage& image, int turns);
