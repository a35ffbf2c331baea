// Pictures of windows for the screens tests: written to the test's working folder, the path printed.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <cstdio>

// A rectangle of the screen the window is on, as the display shows it (other windows included).
inline bool SaveScreenArea(QWidget* Window, const QRect& Area, const QString& Name) {
  const QString file = QDir::current().absoluteFilePath(Name);
  const bool saved =
      Window->screen()->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height()).save(file);
  if (saved) std::printf("%s\n", qPrintable(file));
  return saved && QFileInfo(file).size() > 0;
}

// Windows drawn at their places relative to the first one, on white; pop-ups are windows of their own,
// which a grab of the form alone would leave out. Answers the file, empty when it could not be written.
inline QString SaveWindows(const QList<QWidget*>& Windows, const QString& Name) {
  const QPoint origin = Windows.first()->mapToGlobal(QPoint(0, 0));
  QRect all;
  for (QWidget* w : Windows) all |= QRect(w->mapToGlobal(QPoint(0, 0)) - origin, w->size());
  QImage image(all.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  for (QWidget* w : Windows)
    painter.drawPixmap(w->mapToGlobal(QPoint(0, 0)) - origin - all.topLeft(), w->grab());
  painter.end();
  const QString file = QDir::current().absoluteFilePath(Name);
  if (!image.save(file) || QFileInfo(file).size() == 0) return QString();
  std::printf("%s\n", qPrintable(file));
  return file;
}
