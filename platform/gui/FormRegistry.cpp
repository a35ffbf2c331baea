/*
 * Holds the windows in one list that all the static methods share, each entry pairing a bare
 * address with a guard that turns null when the window dies. Entries leave through Unregister,
 * through the window's destroyed signal, or in the sweep that Forms makes before it copies the
 * list.
 */
#include "FormRegistry.h"

#include <QWidget>
#include <vector>

namespace {

struct Entry {
  // The address stays comparable after the window is gone; the guard says whether it is.
  const QObject* Key;
  QPointer<QWidget> Window;
};

std::vector<Entry>& entries() {
  static std::vector<Entry> list;
  return list;
}

void dropDead() {
  auto& list = entries();
  std::erase_if(list, [](const Entry& E) { return E.Window.isNull(); });
}

}  // namespace

void FormRegistry::Register(QWidget* Window) {
  // Contains wants a live guard, so a dead entry does not block a new window that got the same
  // address.
  if (!Window || Contains(Window)) return;
  entries().push_back(Entry{Window, Window});
  const QObject* key = Window;
  // The handler compares the address and must not use the window, which is already being
  // destroyed. After Unregister it finds nothing to erase.
  QObject::connect(Window, &QObject::destroyed,
                   [key] { std::erase_if(entries(), [key](const Entry& E) { return E.Key == key; }); });
}

void FormRegistry::Unregister(QWidget* Window) {
  std::erase_if(entries(), [Window](const Entry& E) { return E.Key == Window; });
}

QList<QWidget*> FormRegistry::Forms() {
  dropDead();
  QList<QWidget*> result;
  for (const Entry& e : entries()) result.append(e.Window.data());
  return result;
}

bool FormRegistry::Contains(const QWidget* Window) {
  for (const Entry& e : entries())
    if (e.Key == Window && !e.Window.isNull()) return true;
  return false;
}

QWidget* FormRegistry::FindByClassName(const QString& ClassName) {
  for (QWidget* w : Forms())
    if (QString::fromLatin1(w->metaObject()->className()).compare(ClassName, Qt::CaseInsensitive) == 0)
      return w;
  return nullptr;
}

QWidget* FormRegistry::WindowAt(const QPoint& GlobalPos) {
  for (QWidget* w : Forms())
    if (w->isVisible() && w->frameGeometry().contains(GlobalPos)) return w;
  return nullptr;
}
