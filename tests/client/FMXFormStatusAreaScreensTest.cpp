// A screen for a look by eye (ctest -L screens): the main form's status area with a status
// text, the progress bar at 40 %, the service lamp green and two link-server lamps (linked and
// refused), with the bottom of the form above it. Written as "status-area.png" (the strip) and
// "status-area-form.png" (the whole form) into the build folder; it fails only when nothing is
// written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <cstdio>

#include "ApplicationUtils.h"
#include "FMXForm.h"
#include "FmxShapes.h"
#include "GlyphPainter.h"
#include "GuiServices.h"
#include "LangUtils.h"
#include "MailServerSocketUtils.h"
#include "MailServerTblUtils.h"

TEST(FMXFormStatusAreaScreens, WritesTheStatusArea) {
  InstallGuiServices();
  const QString savedImageFolder = ImageFolder;
  ImageFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Images");
  glyphs::writeMissingDrawnGlyphs(ImageFolder + QStringLiteral("/16x16"));
  ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
  MailServerSockets->Clear();
  MailServers->Clear();
  {
    TFireMonkeyForm form;
    form.resize(1000, 640);
    form.move(20, 20);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Initialisize();
    form.IsInitialisize = true;

    auto addLink = [](const QByteArray& Name) {
      TMailServer* server = MailServers->Add();
      server->SetName(Name);
      return MailServerSockets->AddEx(server);
    };
    TMailServerSocket* linked = addLink("Relais Nord");
    TMailServerSocket* refused = addLink(
        "Relais S\xFC"
        "d");
    linked->SetHandshakeState(HandshakeStateOk);
    form.UpdateMailServerConnectionStates(nullptr);
    form.UpdateMailServerToMuchParticipants(refused->ID(),
                                            "Relais S\xFC"
                                            "d");
    form.UpdateServiceConnected(true);
    form.OnShowBottomText(nullptr, QString::fromUtf8("Empfange Anhänge von Relais Nord ..."));
    form.OnReadBytesStart(250000);
    form.OnReadBytesRead(100000);
    QTest::qWait(50);

    const QImage whole = form.grab().toImage();
    const QRect strip = form.BottomRectangle->Widget()->geometry().adjusted(0, -40, 0, 0);
    const QString dir = QDir::current().absolutePath();
    const QString file = dir + QStringLiteral("/status-area.png");
    const QString formFile = dir + QStringLiteral("/status-area-form.png");
    ASSERT_TRUE(whole.copy(strip).scaled(strip.size() * 2).save(file));
    ASSERT_TRUE(whole.save(formFile));
    std::printf("%s\n%s\n", qPrintable(file), qPrintable(formFile));
    EXPECT_GT(QFileInfo(file).size(), 0);
  }
  MailServerSockets->Clear();
  MailServers->Clear();
  ImageFolder = savedImageFolder;
}
