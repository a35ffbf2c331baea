// Pictures of the open FMX dialogs as the screen shows them under Xvfb (the window shaped to
// its rounded rectangle over a grey window behind), written into the build folder for a look
// by eye (run with ctest -L screens). It fails only when a picture is not written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTest>
#include <functional>

#include "DecodeUTF8Frm.h"
#include "FmxEdits.h"
#include "FmxShapes.h"
#include "InputFrm.h"
#include "ShowMessageFrm.h"
#include "YesNoFrm.h"

namespace {

// The design's accent colour (its unit cannot be seen beside the FMX controls').
constexpr TAlphaColor AccentColor = 0xFF1F497D;

// Shoots the live dialog once it is up, after Prepare, and closes it.
void Shoot(const QString& FileName, const std::function<void(FmxModalDialog&)>& Prepare) {
  Fmx::setModalAnswerer([FileName, Prepare](FmxModalDialog& D) {
    if (Prepare) Prepare(D);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&D, 3000));
    QTest::qWait(300);
    // A margin of the window behind around the dialog shows its shape.
    const QRect frame = D.frameGeometry().adjusted(-20, -20, 20, 20);
    const QImage shot =
        D.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    EXPECT_TRUE(shot.save(QDir::current().absoluteFilePath(FileName))) << FileName.toStdString();
    D.done(mrNone);
  });
}

class DialogScreens : public testing::Test {
 protected:
  void SetUp() override {
    m_back = std::make_unique<QWidget>();
    QPalette grey = m_back->palette();
    grey.setColor(QPalette::Window, QColor(0xB0, 0xB8, 0xC0));
    m_back->setPalette(grey);
    m_back->setAutoFillBackground(true);
    m_back->setGeometry(0, 0, 1920, 1080);
    m_back->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_back.get(), 3000));
  }
  void TearDown() override { Fmx::setModalAnswerer(nullptr); }
  void ExpectWritten(const QString& FileName) {
    EXPECT_GT(QFileInfo(QDir::current().absoluteFilePath(FileName)).size(), 0) << FileName.toStdString();
  }
  std::unique_ptr<QWidget> m_back;
};

TEST_F(DialogScreens, YesNo) {
  Shoot(QStringLiteral("dialog-yesno.png"), nullptr);
  ShowYesNo(QStringLiteral("Möchten Sie diesen Ordner wirklich löschen?"), AccentColor, m_back.get(),
            m_back.get());
  ExpectWritten(QStringLiteral("dialog-yesno.png"));
}

TEST_F(DialogScreens, Message) {
  Shoot(QStringLiteral("dialog-message.png"), nullptr);
  ShowMessageForm(QStringLiteral("Bitte entfernen Sie erst alle Elemente dieses Ordners!"), AccentColor,
                  m_back.get(), m_back.get());
  ExpectWritten(QStringLiteral("dialog-message.png"));
}

TEST_F(DialogScreens, Input) {
  // The second button hovered, to show its hover fill.
  Shoot(QStringLiteral("dialog-input.png"), [](FmxModalDialog& D) {
    QTest::keyClicks(D.DialogEdit(), QStringLiteral(" 2026"));
    QTest::mouseMove(D.DialogButtons().at(1));
  });
  QString result;
  ShowInputForm(QStringLiteral("Name des Ordners"), QStringLiteral("Rechnungen"), AccentColor, m_back.get(),
                m_back.get(), result);
  ExpectWritten(QStringLiteral("dialog-input.png"));
}

TEST_F(DialogScreens, Decoder) {
  Shoot(QStringLiteral("dialog-decoder.png"), [](FmxModalDialog& D) {
    QTest::keyClicks(D.DialogEdit(),
                     QStringLiteral("=?iso-8859-1?q?Gr=FC=DFe_aus_K=F6ln?= =?UTF-8?B?4oKs?="));
  });
  ShowDecodeUTF8Form(AccentColor, m_back.get(), m_back.get());
  ExpectWritten(QStringLiteral("dialog-decoder.png"));
}

}  // namespace
