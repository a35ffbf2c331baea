#pragma once
// The program's top-level windows in the order they were made. Qt's list of top-level widgets
// keeps no order, and the callers walk "the screen's forms" in order: a window enters when it
// is made and leaves when it is destroyed; activating a window does not move it.
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>

class QWidget;

class FormRegistry {
 public:
  // Enters a window (the window classes of this layer do it in their constructors); a window
  // entered twice keeps its first place. It leaves by itself when it is destroyed.
  static void Register(QWidget* Window);
  static void Unregister(QWidget* Window);
  // Every live window, in creation order.
  static QList<QWidget*> Forms();
  static bool Contains(const QWidget* Window);
  // The first window whose class name equals ClassName, without regard to case.
  static QWidget* FindByClassName(const QString& ClassName);
  // The first visible window, in creation order, whose frame contains the global point.
  static QWidget* WindowAt(const QPoint& GlobalPos);
};
