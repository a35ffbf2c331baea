// Text-drawing flags, font items and the application fonts: their stored forms against
// fixtures written from the record tables, and the acceptance rules of their setters.
#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include "ApplicationFontsUtils.h"
#include "DeviceContextUtils.h"
#include "DialogAnswers.h"
#include "FontsUtils.h"
#include "TestSupport.h"

namespace {

QByteArray fixture(const char* name) {
  return testsupport::hexFile(QStringLiteral(VELMORA_TEST_DATA_DIR "/") + QLatin1String(name));
}

}  // namespace

TEST(DrawTextFormat, NewFormatIsSingleLineWithEllipsis) {
  TDrawTextFormat f;
  // 0x20 for a single line plus 0x40000 for the ellipsis. The record is then compared as spaced
  // hex, so that a mismatch shows the differing bytes.
  EXPECT_EQ(f.Format(), 0x40020u);
  EXPECT_EQ(f.SaveToString().toHex(' '), fixture("TDrawTextFormat.hex").toHex(' '));
}

TEST(DrawTextFormat, FlagsOfTheSettings) {
  // Settings beside the flag word they add up to. In the first row right 2, vertical centre 4 and
  // word break 16 give 22; the third row adds up to 489.
  struct Row {
    TDrawTextHAllign H;
    TDrawTextVAllign V;
    TDrawTextLineStyle L;
    bool Ellipsis, Tabs, TabStop, NoClip;
    quint32 Format;
  };
  const Row rows[] = {
      {dtRight, dtVCenter, dtWordBreak, false, false, false, false, 22},
      {dtLeft, dtTop, dtSingleLine, true, false, false, false, 0x40020},
      {dtHCenter, dtBottom, dtSingleLine, false, true, true, true, 1 + 8 + 32 + 0x40 + 0x80 + 0x100},
  };
  for (const Row& r : rows) {
    TDrawTextFormat f;
    f.SetHAllign(r.H);
    f.SetVAllign(r.V);
    f.SetLineStyle(r.L);
    f.SetWordEllipsis(r.Ellipsis);
    f.SetExpandTabs(r.Tabs);
    f.SetTabStop(r.TabStop);
    f.SetNoClip(r.NoClip);
    EXPECT_EQ(f.Format(), r.Format);
    // The flags decode into the same settings.
    TDrawTextFormat g;
    // Decoded into a new object, so the settings come from the flags alone and not from the setter
    // calls above.
    g.SetFormat(r.Format);
    EXPECT_EQ(g.HAllign(), r.H);
    EXPECT_EQ(g.VAllign(), r.V);
    EXPECT_EQ(g.LineStyle(), r.L);
    EXPECT_EQ(g.WordEllipsis(), r.Ellipsis);
    EXPECT_EQ(g.NoClip(), r.NoClip);
  }
}

TEST(DrawTextFormat, WritingFlagsDecodesAndReportsChange) {
  TDrawTextFormat f;
  int changes = 0;
  f.OnChange = [&](TPersistent*) { ++changes; };
  // Right wins over centre, bottom over vcenter; without a line flag the style stays.
  f.SetLineStyle(dtWordBreak);
  changes = 0;
  // Sets both flags of each conflicting pair and neither a line flag nor the ellipsis flag. Right
  // and bottom win, word break survives from before, and the ellipsis that a new format starts
  // with is switched off.
  f.SetFormat(2 | 1 | 8 | 4);
  EXPECT_EQ(f.HAllign(), dtRight);
  EXPECT_EQ(f.VAllign(), dtBottom);
  EXPECT_EQ(f.LineStyle(), dtWordBreak);
  EXPECT_FALSE(f.WordEllipsis());
  EXPECT_GT(changes, 0);
  // The stored record reads back through the flags, which come last.
  TDrawTextFormat g;
  ASSERT_TRUE(g.LoadFromString(f.SaveToString()));
  EXPECT_EQ(g.Format(), f.Format());
}

TEST(DrawTextFormat, QtFlagsForPainters) {
  TDrawTextFormat f;
  // Right 2, vertical centre 4, word break 16, expand tabs 0x40 and no clipping 0x100. The
  // ellipsis flag is missing, so ElidedText below returns the text uncut even at a width of 40.
  f.SetFormat(2 | 4 | 16 | 0x40 | 0x100);
  EXPECT_EQ(f.QtAlignment(), Qt::AlignRight | Qt::AlignVCenter);
  const int flags = f.QtTextFlags();
  EXPECT_TRUE(flags & Qt::TextWordWrap);
  EXPECT_FALSE(flags & Qt::TextSingleLine);
  EXPECT_TRUE(flags & Qt::TextExpandTabs);
  EXPECT_TRUE(flags & Qt::TextDontClip);
  EXPECT_TRUE(flags & Qt::AlignRight);

  const QFontMetrics fm(QFont(QStringLiteral("Calibri"), 10));
  const QString longText = QStringLiteral("Ein ziemlich langer Betreff einer Mail");
  EXPECT_EQ(f.ElidedText(longText, fm, 40), longText);  // no ellipsis asked for
  TDrawTextFormat e;
  const QString cut = e.ElidedText(longText, fm, 60);
  EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
  EXPECT_LE(fm.horizontalAdvance(cut), 60);
}

TEST(FontItem, StoredFormOfANewItem) {
  TFontItem f;
  EXPECT_EQ(f.SaveToString().toHex(' '), fixture("TFontItem.hex").toHex(' '));
  TFontItem back;
  // Name and alignment are moved off their defaults first; finding the defaults after loading
  // shows that the record replaced them.
  back.SetFontName("Calibri");
  back.Format()->SetHAllign(dtRight);
  ASSERT_TRUE(back.LoadFromString(fixture("TFontItem.hex")));
  EXPECT_EQ(back.FontName(), QByteArray("Times New Roman"));
  EXPECT_EQ(back.Format()->HAllign(), dtLeft);
  EXPECT_TRUE(back.Transparent());
}

TEST(FontItem, SettersIgnoreValuesOutsideTheirRange) {
  // One setter call on a new item per row, with the value read afterwards and whether Changed may
  // rise. A refused value leaves both as they were: weight 40 and 3000 keep the default 50, 2000
  // is taken.
  struct Row {
    const char* What;
    std::function<void(TFontItem&)> Set;
    std::function<int(const TFontItem&)> Get;
    int Expected;
    bool Changes;
  };
  const Row rows[] = {
      {"weight 40", [](TFontItem& f) { f.SetWeight(40); }, [](const TFontItem& f) { return f.Weight(); }, 50,
       false},
      {"weight 3000", [](TFontItem& f) { f.SetWeight(3000); }, [](const TFontItem& f) { return f.Weight(); },
       50, false},
      {"weight 2000", [](TFontItem& f) { f.SetWeight(2000); }, [](const TFontItem& f) { return f.Weight(); },
       2000, true},
      {"italic 2", [](TFontItem& f) { f.SetItalic(2); }, [](const TFontItem& f) { return int(f.Italic()); },
       0, false},
      {"italic 1", [](TFontItem& f) { f.SetItalic(1); }, [](const TFontItem& f) { return int(f.Italic()); },
       1, true},
      {"underline 7", [](TFontItem& f) { f.SetUnderLine(7); },
       [](const TFontItem& f) { return int(f.UnderLine()); }, 0, false},
      {"strike-out 2", [](TFontItem& f) { f.SetStrikeOut(2); },
       [](const TFontItem& f) { return int(f.StrikeOut()); }, 0, false},
  };
  for (const Row& r : rows) {
    TFontItem f;
    f.Changed = false;
    r.Set(f);
    EXPECT_EQ(r.Get(f), r.Expected) << r.What;
    EXPECT_EQ(f.Changed, r.Changes) << r.What;
  }
}

// Two different thresholds: Style reports bold for a weight above 50, while ToFont makes the QFont
// bold from 700. Weight 600 lies between and is bold in one and not in the other.
TEST(FontItem, BoldReadsAbove50ButTheFontNeeds700) {
  struct Row {
    int Weight;
    bool StyleBold;
    bool FontBold;
  };
  for (const Row& r :
       {Row{50, false, false}, Row{600, true, false}, Row{700, true, true}, Row{900, true, true}}) {
    TFontItem f;
    f.SetWeight(r.Weight);
    EXPECT_EQ(f.Style().Contains(fsBold), r.StyleBold) << r.Weight;
    QFont font;
    font.setBold(true);  // cleared first
    f.ToFont(&font);
    EXPECT_EQ(font.bold(), r.FontBold) << r.Weight;
  }
  TFontItem f;
  // SetStyle replaces the whole style: bold becomes weight 700 and its absence 50, so the second
  // call takes bold and italic away again while it sets underline.
  f.SetStyle({fsBold, fsItalic});
  EXPECT_EQ(f.Weight(), 700);
  EXPECT_EQ(f.Italic(), 1);
  f.SetStyle({fsUnderline});
  EXPECT_EQ(f.Weight(), 50);
  EXPECT_EQ(f.Italic(), 0);
  EXPECT_EQ(f.UnderLine(), 1);
  f.ToFont(nullptr);  // nothing without a font
}

TEST(FontItem, ToFontTakesNameSizeLinesAndColour) {
  TFontItem f;
  f.SetFontName("Calibri");
  f.SetSize(11);
  f.SetStrikeOut(1);
  f.SetForeColor(0x000000FF);  // red in BGR
  QFont font;
  QColor colour;
  // The colour comes back through its own parameter, because a QFont holds none; the parameter may
  // be left out, as the bold test does.
  f.ToFont(&font, &colour);
  EXPECT_EQ(font.family(), QStringLiteral("Calibri"));
  EXPECT_EQ(font.pointSize(), 11);
  EXPECT_TRUE(font.strikeOut());
  EXPECT_FALSE(font.italic());
  EXPECT_EQ(colour, QColor(255, 0, 0));
}

TEST(FontItem, DisplayText) {
  TFontItem f;
  EXPECT_EQ(f.DisplayText(), QByteArray("Times New Roman (8)"));
  f.SetFontName("Calibri");
  f.SetSize(12);
  EXPECT_EQ(f.DisplayText(), QByteArray("Calibri (12)"));
}

TEST(FontItem, OpenDialogGoesThroughTheDialogService) {
  DialogAnswers answers;
  QFont chosen(QStringLiteral("DejaVu Sans"), 14);
  chosen.setBold(true);
  chosen.setUnderline(true);
  // Both answers are queued up front and used in order: the first OpenDialog is accepted, the
  // second cancelled.
  answers.AnswerFont(chosen, true);
  answers.AnswerFont(QFont(), false);

  TFontItem f;
  // A weight that is neither the default nor 700, so the 700 read later can only come from the
  // bold font that was chosen.
  f.SetWeight(600);
  f.Changed = false;
  ASSERT_TRUE(f.OpenDialog());
  EXPECT_EQ(answers.Asked(), QStringList{QStringLiteral("Font")});
  EXPECT_EQ(f.FontName(), QByteArray("DejaVu Sans"));
  EXPECT_EQ(f.Size(), 14);
  EXPECT_EQ(f.Weight(), 700);
  EXPECT_EQ(f.UnderLine(), 1);
  EXPECT_TRUE(f.Changed);
  f.Changed = false;
  EXPECT_FALSE(f.OpenDialog());
  EXPECT_FALSE(f.Changed);
  EXPECT_EQ(f.FontName(), QByteArray("DejaVu Sans"));
}

TEST(FontItem, MakeFontSelectsOnThePainterAndNestsTwice) {
  QImage image(50, 20, QImage::Format_RGB32);
  QPainter p(&image);
  p.setPen(Qt::green);
  const QFont before = p.font();
  TFontItem f;
  f.SetFontName("Calibri");
  f.SetSize(10);
  f.SetForeColor(0x00FF0000);  // blue in BGR
  f.SetBackColor(0x0000FF00);
  f.SetTransparent(false);
  f.SetEscapement(450);

  // 10 times 1.5 is 15; the vertical stretch of 3.0 has no part in it. The painter's earlier font
  // and pen are remembered, and each further MakeFont that counts needs its own DestroyFont.
  f.MakeFont(&p, 1.5, 3.0, false, 1.0);
  EXPECT_EQ(p.font().pixelSize(), 15);  // size times the horizontal stretch only
  EXPECT_EQ(p.font().family(), QStringLiteral("Calibri"));
  EXPECT_EQ(p.pen().color(), QColor(0, 0, 255));
  EXPECT_EQ(p.background().color(), QColor(0, 255, 0));
  EXPECT_EQ(p.backgroundMode(), Qt::OpaqueMode);
  EXPECT_EQ(f.MadeEscapement(), 450);

  f.MakeFont(&p, 1.0, 1.0, true, 2.4);  // printer: size 24, escapement negated
  EXPECT_EQ(p.font().pixelSize(), 24);
  EXPECT_EQ(f.MadeEscapement(), -450);
  EXPECT_EQ(f.MakeCount(), 2);
  f.MakeFont(&p, 1.0, 1.0, false, 1.0);  // the third only beeps
  EXPECT_EQ(f.MakeCount(), 2);
  EXPECT_EQ(p.font().pixelSize(), 24);

  // Undone in reverse: the first call returns to the 15 pixel font of the outer MakeFont, the
  // second to the font and pen the painter had before.
  f.DestroyFont();
  EXPECT_EQ(p.font().pixelSize(), 15);
  f.DestroyFont();
  EXPECT_EQ(p.font(), before);
  EXPECT_EQ(p.pen().color(), QColor(Qt::green));
  EXPECT_EQ(f.MakeCount(), 0);
  f.DestroyFont();  // one too many: nothing happens
  p.end();
}

TEST(ApplicationFonts, StoredFormOfTheEightDefaultFonts) {
  TApplicationFonts a;
  EXPECT_EQ(a.SaveToString().toHex(' '), fixture("TApplicationFonts.hex").toHex(' '));
  TApplicationFonts back;
  // Set to a size other than the default, so the 8 after loading has to come from the record.
  back.TvRowFont()->SetSize(30);
  ASSERT_TRUE(back.LoadFromString(fixture("TApplicationFonts.hex")));
  EXPECT_EQ(back.TvRowFont()->Size(), 8);
}

TEST(ApplicationFonts, ChangesOfAFontMarkTheRecord) {
  TApplicationFonts a;
  a.Changed = false;
  // The change is made two levels down, in the format of one font, and still has to reach the
  // record's Changed.
  a.ButtonFont()->Format()->SetNoClip(true);
  EXPECT_TRUE(a.Changed);
}

TEST(ApplicationFonts, InitialisizeFillsTheRolesAndDefaults) {
  TApplicationFonts a;
  // Empty names and zero sizes select the defaults of the role: Calibri 13 for the tree fonts,
  // Verdana 10 for the form fonts.
  a.Initialisize("", 0, "", 0, QString(), 0);
  EXPECT_EQ(a.TvRowFont()->DisplayText(), QByteArray("Calibri (13)"));
  EXPECT_EQ(a.TvHeaderFont()->DisplayText(), QByteArray("Calibri (13)"));
  EXPECT_EQ(a.FormularLabelControlsFont()->DisplayText(), QByteArray("Verdana (10)"));
  EXPECT_EQ(a.FormularEditControlsFont()->DisplayText(), QByteArray("Verdana (10)"));
  for (TFontItem* f : {a.ToolBarFont(), a.MultiBarButtonFont(), a.ButtonFont(), a.MultiBarCaptionFont()}) {
    EXPECT_EQ(f->Size(), 8);
    EXPECT_FALSE(f->FontName().isEmpty());
  }
  EXPECT_EQ(a.MultiBarCaptionFont()->Weight(), 700);
  EXPECT_EQ(a.ButtonFont()->Weight(), 50);

  // Zero and negative sizes differ: 0 took the role's default 13 above, while -3 becomes 8.
  a.Initialisize("Arial", -3, "Tahoma", 9, QStringLiteral("Segoe UI"), 11);
  EXPECT_EQ(a.TvRowFont()->DisplayText(), QByteArray("Arial (8)"));  // a negative size becomes 8
  EXPECT_EQ(a.FormularLabelControlsFont()->DisplayText(), QByteArray("Tahoma (9)"));
  EXPECT_EQ(a.FormularEditControlsFont()->DisplayText(), QByteArray("Segoe UI (11)"));

  // Resets the two tree fonts to Calibri 12 and leaves the label font as Initialisize set it.
  a.OverwriteWithNewDesign();
  EXPECT_EQ(a.TvRowFont()->DisplayText(), QByteArray("Calibri (12)"));
  EXPECT_EQ(a.TvHeaderFont()->DisplayText(), QByteArray("Calibri (12)"));
  EXPECT_EQ(a.FormularLabelControlsFont()->DisplayText(), QByteArray("Tahoma (9)"));
}

TEST(ApplicationFonts, TheProgramHasOneInstanceWithTheItemDefaults) {
  ASSERT_NE(ApplicationFonts, nullptr);
  EXPECT_EQ(ApplicationFonts->ButtonFont()->DisplayText(), QByteArray("Times New Roman (8)"));
}
