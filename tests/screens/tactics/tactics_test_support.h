#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace brumora::testing {

// A left-button drag in `steps` moves, given in `widget`'s coordinates and delivered to its
// window: events find their widget (and keep it while the button is down) as a real pointer's do.
void drag(QWidget* widget, QPoint from, QPoint to, int steps = 8);

// A click delivered to the window at the centre of `widget`.
void click(QWidget* widget);

// The lightest colour `widget` shows over what lies under it: its glyph's over the dark sheet.
QColor lightestColor(QWidget* widget);

}  // namespace brumora::testing
