/*
 * Keeps a listing of the tree below ParentFMX and passes the Tab key on, with both walks done by
 * controltree. While Active, a timer calls Dump, which refills List and Objects through
 * GetControlsCount and then writes List into the save folder. ParentFMX has to be set first, since
 * without a root the listing is empty and the count 0.
 */
#include "ControlCheckerUtils.h"

#include <QDir>
#include <QTimer>

#include "ApplicationUtils.h"
#include "AtomicFile.h"
#include "ControlTree.h"
#include "ProtocolUtils.h"

TControlChecker::TControlChecker(TPersistent* AOwner)
    : TStreamableClass(AOwner), SaveFolder(ApplicationPath() + QStringLiteral("/Temp")) {}

// Defined here, where QTimer is a complete type, because unique_ptr needs that to delete the
// timer.
TControlChecker::~TControlChecker() = default;

void TControlChecker::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  if (!Value) {
    FTimer.reset();
    return;
  }
  FTimer = std::make_unique<QTimer>();
  FTimer->setInterval(3000);
  QObject::connect(FTimer.get(), &QTimer::timeout, [this] { Dump(); });
  FTimer->start();
  // Active stays on when the folder cannot be made; Dump tests for it at each tick and writes once
  // it exists.
  if (!QDir(SaveFolder).exists() && !QDir().mkpath(SaveFolder) && ProtocolManager)
    ProtocolManager->SendToMainThread(
        ptError, QStringLiteral("ControlChecker: Ordner %1 kann nicht angelegt werden").arg(SaveFolder));
}

int TControlChecker::GetControlsCount() {
  Clear();
  QList<controltree::TControlLine> lines;
  const int total = controltree::ListControls(ParentFMX, lines);
  for (const controltree::TControlLine& line : lines) {
    // Both lists grow together, so one index fits a line and its object.
    List.append(line.Text);
    Objects.append(line.Object);
  }
  return total;
}

void TControlChecker::Clear() {
  List.clear();
  Objects.clear();
}

void TControlChecker::DoTabKey(FmxForm* aForm, bool bVK_CONTROL, bool bVK_SHIFT, bool bVK_MENU) {
  (void)bVK_MENU;
  if (bVK_CONTROL && bVK_SHIFT) return;
  controltree::MoveFocus(aForm, bVK_CONTROL);
}

void TControlChecker::Dump() {
  GetControlsCount();
  if (!QDir(SaveFolder).exists()) return;
  const QString fileName = QDir(SaveFolder).filePath(QStringLiteral("Controls.txt"));
  QByteArray text;
  for (const QString& line : List) text += line.toUtf8() + "\r\n";
  if (!platform::writeFileAtomic(fileName, text) && ProtocolManager)
    ProtocolManager->SendToMainThread(
        ptError, QStringLiteral("ControlChecker: %1 kann nicht geschrieben werden").arg(fileName));
}

VELMORA_PROPERTIES(TControlChecker, published<&Self::Active, &Self::SetActive>("Active"))

TControlChecker* ControlChecker = nullptr;
