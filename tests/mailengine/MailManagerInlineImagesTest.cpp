// The inline-image conversions of the mail manager: data URLs become numbered files for
// sending, content IDs become data URLs for display.
#include <gtest/gtest.h>

#include "ApplicationUtils.h"
#include "MailEngineGlobals.h"
#include "MailKontenTblUtils.h"
#include "MailManagerUtils.h"
#include "TestSupport.h"
#include "WindowsUtils.h"

namespace {

// A 1x1 PNG, as a composer embeds it.
const QByteArray kPng1 = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");

class MailManagerInlineImages : public ::testing::Test {
 protected:
  void SetUp() override {
    MyApplicationManager->CheckFolder();
    InitMailEngine(false);
  }
  void TearDown() override {
    MailKonten->Clear();
    FreeMailEngine();
  }
};

TEST_F(MailManagerInlineImages, DataUrlsBecomeNumberedFilesAndBrokenOnesStay) {
  const QString img = QStringLiteral("<img src=\"data:image/png;base64,") +
                      QString::fromLatin1(kPng1.toBase64()) + QStringLiteral("\">");
  struct Case {
    QString html, expected;
    int files;
  } cases[] = {
      {img + img, QStringLiteral("<img src=\"cid:image1.png@1\"><img src=\"cid:image2.png@2\">"), 2},
      // No comma, no closing quote, no Base64: the search ends and goes on behind them.
      {QStringLiteral("<img src=\"data:image/png\">") + img,
       QStringLiteral("<img src=\"data:image/png\"><img src=\"cid:image1.png@1\">"), 1},
      {QStringLiteral("<img src=\"data:image/png;base64,!!!\">") + img,
       QStringLiteral("<img src=\"data:image/png;base64,!!!\"><img src=\"cid:image1.png@1\">"), 1},
      {img.left(img.size() - 2), img.left(img.size() - 2), 0},
  };
  for (const Case& c : cases) {
    QString attachments = QStringLiteral("/x/Bericht.pdf;");
    const QString out = MailManager->ChangeInlineImagesToPartInfos(nullptr, c.html, attachments);
    EXPECT_EQ(out, c.expected);
    QString expectedList = QStringLiteral("/x/Bericht.pdf;");
    for (int i = 1; i <= c.files; ++i) expectedList += TempFolder + QStringLiteral("/Image%1.png;").arg(i);
    EXPECT_EQ(attachments, expectedList);
    if (c.files) {
      EXPECT_EQ(testsupport::readFile(TempFolder + QStringLiteral("/Image1.png")), kPng1);
    }
  }
}

TEST_F(MailManagerInlineImages, ContentIdsBecomeDataUrlsForDisplay) {
  TMailKonto* konto = MailKonten->Add();
  TMail* mail = konto->Mails()->Add();
  mail->SetMailState(MailStateReceived);
  ASSERT_TRUE(mail->LoadBlob());
  TPartInfo* logo = mail->MailBlob()->PartInfos()->Add();
  logo->SetContentId("<logo@x>");
  logo->SetFileName(QStringLiteral("Logo.GIF"));
  logo->SetBytes("GIF89a");
  // A hostile file name must not end the attribute.
  TPartInfo* evil = mail->MailBlob()->PartInfos()->Add();
  evil->SetContentId("<evil@x>");
  evil->SetFileName(QStringLiteral("a.png\" onerror=\"alert(1)"));
  evil->SetBytes("PNG");
  const QString html =
      QStringLiteral("<img src=\"cid:logo@x\"><img src=\"cid:fehlt@x\"><img src=\"cid:evil@x\">");
  const QString out = MailManager->CheckImagesInHTMLCode(mail, html);
  EXPECT_EQ(out, QStringLiteral("<img src=\"data:image/gif;base64,R0lGODlh\"><img src=\"cid:fehlt@x\">"
                                "<img src=\"data:image/pngonerroralert1;base64,UE5H\">"));
  mail->UnloadBlob();
}

}  // namespace
