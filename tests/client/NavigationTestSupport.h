// What the side bar and the main-bar layout tests share: the program's modes for a test's time,
// and a look at the rows of the folder menu as the list panel lays them out.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "ApplicationUtils.h"
#include "DataRoot.h"
#include "FmxItems.h"
#include "InfoPanelsUtils.h"
#include "TestSupport.h"

// Maker-machine and presentation mode as a program started with their marker files beside it
// sees them: the answers are read once per manager, so a fresh manager stands in for the
// program's while the object lives.
class ScopedModes {
 public:
  ScopedModes(bool MakerMachine, bool Presentation) {
    if (MakerMachine) {
      const QByteArray code =
          platform::deploymentSetting(QLatin1String(MakerMachineCodeSettingKey), QString(), true).toLatin1();
      testsupport::writeFile(Program.filePath(QStringLiteral("TeamHarlenz.txt")), code);
    }
    if (Presentation) testsupport::writeFile(Program.filePath(QStringLiteral("DemoModus.txt")), QByteArray());
    Manager = std::make_unique<TApplicationManager>(Program.path());
    Saved = ApplicationManager;
    ApplicationManager = Manager.get();
  }
  ~ScopedModes() { ApplicationManager = Saved; }
  ScopedModes(const ScopedModes&) = delete;
  ScopedModes& operator=(const ScopedModes&) = delete;

 private:
  QTemporaryDir Program;
  std::unique_ptr<TApplicationManager> Manager;
  TApplicationManager* Saved = nullptr;
};

// Empty when the list's viewport holds exactly the bodies of its rows and what lies at the
// top of each row is that row; otherwise what is wrong. A body left behind by a deleted row
// stays where it was made and covers the rows below it.
inline QString MenuRowsStandAlone(TListPanel* Panel) {
  if (!Panel || !Panel->ScrollBox) return QStringLiteral("no list");
  FmxItemView* view = FmxItemView::Of(Panel->ScrollBox);
  TInfoItems* items = Panel->InfoItems;
  for (int i = 0; i < items->Count(); ++i) {
    TInfoItem* row = items->GetItem(i);
    FmxItem* body = row->Rectangle.data();
    if (!body) return QStringLiteral("row %1 has no body").arg(i);
    // Inside the row, just below its top edge, where the glyph and the caption begin.
    const QPointF probe(body->X() + 12, body->Y() + 3);
    FmxItem* hit = view->ItemAt(probe);
    while (hit && hit->ParentItem()) hit = hit->ParentItem();
    // A disabled separator lets the mouse through; it must still be the one painted there.
    const bool ok = hit ? hit == body : !row->Enabled();
    if (!ok) return QStringLiteral("row %1 (%2) is covered at its top").arg(i).arg(row->Caption);
  }
  if (view->Rows().size() != items->Count())
    return QStringLiteral("%1 bodies for %2 rows").arg(view->Rows().size()).arg(items->Count());
  return QString();
}
