#pragma once
// Readable failure messages for Qt geometry.
#include <QRectF>
#include <ostream>

inline void PrintTo(const QRectF& R, std::ostream* Out) {
  *Out << "(" << R.x() << ", " << R.y() << ", " << R.width() << " x " << R.height() << ")";
}
