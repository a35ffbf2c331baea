// The decoder tool: the header values it decodes (encoded words of either encoding and any
// character set the mail parser knows, adjacent words, unknown sets, plain typed text), and
// the dialog driven through the answerer: typing into the upper field, Escape, the flag. The
// ways out of every dialog and the one instance are in KitDialogsTest.
#include <gtest/gtest.h>

#include <QTest>

#include "DecodeUTF8Frm.h"
#include "FmxEdits.h"
#include "FmxShapes.h"

namespace {

struct DecodeCase {
  const char* Name;
  QString Typed;
  QString Expected;
};

void PrintTo(const DecodeCase& C, std::ostream* Os) {
  *Os << C.Name;
}

class DecodeTable : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, GivesTheTextOfTheTypedHeaderValue) {
  EXPECT_EQ(TfrmDecodeUTF8::DecodeText(GetParam().Typed), GetParam().Expected);
}

// The expected texts are Python's email.header readings of the same values.
INSTANTIATE_TEST_SUITE_P(
    Words, DecodeTable,
    testing::Values(
        DecodeCase{"Latin1Q", QStringLiteral("=?iso-8859-1?q?M=FCller?="), QStringLiteral("Müller")},
        DecodeCase{"Utf8B", QStringLiteral("=?UTF-8?B?R3LDvMOfZQ==?="), QStringLiteral("Grüße")},
        DecodeCase{"AdjacentWordsLoseTheBlank", QStringLiteral("=?utf-8?q?Gr=C3=BC?= =?utf-8?q?=C3=9Fe?="),
                   QStringLiteral("Grüße")},
        DecodeCase{"TextAroundWords", QStringLiteral("Re: =?iso-8859-1?q?=C4nderung?= morgen"),
                   QStringLiteral("Re: Änderung morgen")},
        DecodeCase{"Koi8rB", QStringLiteral("=?koi8-r?b?8NLJ18XU?="), QStringLiteral("Привет")},
        DecodeCase{"Windows1252Euro", QStringLiteral("=?windows-1252?q?=80_Euro?="),
                   QStringLiteral("€ Euro")},
        DecodeCase{"UnknownSetValidUtf8", QStringLiteral("=?x-unbekannt?q?M=C3=BCller?="),
                   QStringLiteral("Müller")},
        DecodeCase{"UnknownSetNotUtf8", QStringLiteral("=?x-unbekannt?q?M=FCller?="),
                   QStringLiteral("Müller")},
        // UTF-8 shown as Windows-1252 (0x9F is "Ÿ" there, not a Latin-1 control) is read
        // back as the code page's bytes, which are UTF-8.
        DecodeCase{"Utf8ShownAsCodePage", QStringLiteral("Gr\u00C3\u00BC\u00C3\u0178e \u00E2\u201A\u00AC"),
                   QStringLiteral("Gr\u00FC\u00DFe \u20AC")},
        // Typed umlauts are 8-bit text of the code page, which is no UTF-8: they stay.
        DecodeCase{"PlainTypedText", QStringLiteral("Grüße aus Köln"), QStringLiteral("Grüße aus Köln")}),
    [](const auto& Info) { return std::string(Info.param.Name); });

class DecoderDialog : public testing::Test {
 protected:
  void TearDown() override { Fmx::setModalAnswerer(nullptr); }
};

TEST_F(DecoderDialog, TypingDecodesIntoTheLowerFieldAndEscapeCloses) {
  QPointer<FmxModalDialog> seen;
  bool openWhileShown = false;
  QString lower;
  int kindMatches = 0;
  bool closedByEscape = false;
  Fmx::setModalAnswerer([&](FmxModalDialog& D) {
    seen = &D;
    openWhileShown = DecodeUTF8FormOpen && frmDecodeUTF8 == &D;
    kindMatches = D.DialogKind() == QLatin1String("TfrmDecodeUTF8");
    auto& form = static_cast<TfrmDecodeUTF8&>(D);
    EXPECT_EQ(D.size(), QSize(710, 388));
    EXPECT_EQ(form.Memo1->BoundsRect(), QRectF(32, 58, 641, 111));
    EXPECT_EQ(form.Memo2->BoundsRect(), QRectF(32, 210, 641, 111));
    EXPECT_EQ(form.Label1->Text(), QStringLiteral("UTF-8"));
    EXPECT_EQ(form.Label2->Text(), QStringLiteral("UNICODE"));
    EXPECT_EQ(form.ButtonColor, 0xFF123456u);
    QTest::keyClicks(D.DialogEdit(), QStringLiteral("=?iso-8859-1?q?M=FCller?="));
    lower = form.Memo2->Text();
    QTest::keyClick(D.DialogEdit(), Qt::Key_Escape);
    closedByEscape = !D.isVisible() && D.result() == mrOk;
    if (D.isVisible()) D.done(mrNone);
  });
  ShowDecodeUTF8Form(0xFF123456, nullptr, nullptr);
  EXPECT_TRUE(openWhileShown);
  EXPECT_TRUE(kindMatches);
  EXPECT_EQ(lower, QStringLiteral("Müller"));
  EXPECT_TRUE(closedByEscape);
  EXPECT_FALSE(DecodeUTF8FormOpen);
  EXPECT_TRUE(frmDecodeUTF8.isNull());
  EXPECT_TRUE(seen.isNull()) << "the form is freed";
}

}  // namespace
