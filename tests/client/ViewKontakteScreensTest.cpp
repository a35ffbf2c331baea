// A screen for a look by eye (ctest -L screens): the contacts view with its tool bar, search
// field, sorted columns, rows with photos, a greyed contact and remarks, the delete glyph on the
// row under the mouse and the row menu open. Written as "contacts-view.png" into the build
// folder; it fails only when nothing is written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTest>
#include <cstdio>

#include "ApplicationUtils.h"
#include "Defines.h"
#include "FmxForms.h"
#include "GlyphFolder.h"
#include "GlyphPainter.h"
#include "GuiServices.h"
#include "InfoPanelsMultiList.h"
#include "KontakteTblUtils.h"
#include "LangUtils.h"
#include "MyControlsImages.h"
#include "PopupHelperUtils.h"
#include "ScreenShots.h"
#include "ViewKontakteUtils.h"
#include "WindowsUtils.h"

// Draws one full state of the contacts view and saves it as a picture. The globals the view works
// with (glyph folder, texts, contact list, client area) are set first. Its handlers are then
// called directly in the order a user would cause them: sort, select, hover, right click. The form
// and the menu are saved together, and the shared state is emptied again at the end.
TEST(ViewKontakteScreens, WritesTheContactsView) {
  InstallGuiServices();
  GlyphFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Images");
  glyphs::writeMissingDrawnGlyphs(GlyphFolder + QStringLiteral("/16x16"));
  ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
  // A view reads its columns from this file, so a layout left from an earlier run would otherwise
  // shape the picture.
  QFile::remove(TViewKontakte::ColumnsFileName());
  if (MyApplicationManager->FotosFolder.isEmpty())
    MyApplicationManager->FotosFolder = MyProgramDataFolder + QStringLiteral("/Fotos");
  QDir().mkpath(MyApplicationManager->FotosFolder);

  Kontakte->Clear();
  struct Row {
    const char* Name;
    const char* Mail;
    const char* Street;
    const char* Plz;
    const char* Town;
    const char* Phone;
    const char* Remark;
    QRgb Photo;
    bool Grey;
  };
  const Row rows[] = {
      {"Jürgen Müller", "juergen.mueller@example.de", "Hauptstraße 12", "80331", "München", "089 123456",
       "Kunde seit 2019", 0xFFCC4422, false},
      {"Anna Schmidt", "anna@example.de", "Lindenweg 3", "50667", "Köln", "0221 98765", "", 0, false},
      {"Bäckerei Weber", "info@baeckerei-weber.example", "Marktplatz 1", "01067", "Dresden", "0351 5555",
       "Lieferant Brötchen", 0xFF2277CC, false},
      {"Zora Becker", "zora.becker@example.de", "Am Bach 7", "20095", "Hamburg", "", "nicht in Auswahllisten",
       0, true},
      {"Öztürk, Ahmet", "a.oeztuerk@example.de", "Ringstraße 40", "70173", "Stuttgart", "0711 24680", "", 0,
       false},
  };
  int n = 0;
  for (const Row& r : rows) {
    TKontakt* k = Kontakte->Add();
    // Gives each contact a distinct 32-digit ID: the first is 24 zeros and "abcdef00", the second
    // ends in "abcdef01". It is set before the photo file name is asked for.
    k->SetID(QByteArray::number(0xABCDEF00 + n++, 16).rightJustified(32, '0'));
    k->SetAnzeigename(QString::fromUtf8(r.Name));
    k->SetEmailAdresse(QString::fromUtf8(r.Mail));
    k->SetStrasse(QString::fromUtf8(r.Street));
    k->SetPlz(QString::fromUtf8(r.Plz));
    k->SetOrt(QString::fromUtf8(r.Town));
    k->SetTelefon(QString::fromUtf8(r.Phone));
    k->SetVermerk(QString::fromUtf8(r.Remark));
    k->SetInAuswahlListenUnterdrücken(r.Grey);
    // 0 stands for no photo; the colours used carry full alpha and so can't be 0.
    if (r.Photo) {
      QImage photo(64, 64, QImage::Format_ARGB32);
      photo.fill(r.Photo);
      QPainter p(&photo);
      p.fillRect(16, 16, 32, 32, Qt::white);
      p.end();
      ASSERT_TRUE(photo.save(k->CreateFotoFileName()));
      k->SetShowFoto(true);
    }
  }

  FmxForm form;
  form.resize(1300, 620);
  form.move(20, 20);
  ClientAreaRectangle = form.BaseRectangle();
  // The direction outlives a view, and the first click on a caption sorts in the current one.
  ViewKontakteProps->SetSortDirection(SortDirectionAscending);
  {
    TViewKontakte view(&form, &form, form.BaseRectangle(), nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    view.ColumnOnClick(view.MultiList->MultiColumns()->GetItem(0)->aLabel);
    view.ItemOnClick(view.MultiList->MultiItems->GetItem(1));
    TMultiItem* hovered = view.MultiList->MultiItems->GetItem(2);
    // 10 pixels from the right edge at height 20 lies in the zone where the delete glyph appears.
    view.KontaktOnMouseMove(hovered, {}, hovered->Rectangle->Width() - 10, 20);
    view.DeleteImage->SetOpacity(1);
    view.ItemOnMouseDown(view.MultiList->MultiItems->GetItem(1), TMouseButton::mbRight, {}, 300, 30);
    ASSERT_NE(view.PopupHelper->PopupForm.data(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.PopupHelper->PopupForm.data()));
    // Lets the event loop run so that pending painting is done before the windows are saved.
    QTest::qWait(50);

    ASSERT_FALSE(SaveWindows({&form, view.PopupHelper->PopupForm.data()}, QStringLiteral("contacts-view.png"))
                     .isEmpty());
    view.PopupHelper->ClosePopup();
  }
  ClientAreaRectangle = nullptr;
  Kontakte->Clear();
  // Must come after the block above: freeing the view writes this file anew.
  QFile::remove(TViewKontakte::ColumnsFileName());
}
