// The side bar of the FMX main form (offscreen): what it shows for the accounts and their
// folders, its clicks, the context menu with its commands (each run only when its 200 ms timer
// fires), the hub events they raise and the marks of new and unread mail.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "ApplicationUtils.h"
#include "Defines.h"
#include "DialogTypes.h"
#include "DovecotServer.h"
#include "FMXForm.h"
#include "FmxForms.h"
#include "FmxImageList.h"
#include "FmxShapes.h"
#include "IMAPJobsUtils.h"
#include "IndyIMAPUtils.h"
#include "InfoPanelsUtils.h"
#include "LangUtils.h"
#include "MailKontenTblUtils.h"
#include "MyEventHandlerUtils.h"
#include "NavigationTestSupport.h"
#include "OptionsUtils.h"
#include "SuiteServer.h"
#include "TestPeers.h"
#include "TimerManagerUtils.h"
#include "TreeBarUtils.h"
#include "ViewInterfaces.h"
#include "ViewMailPropsUtils.h"
#include "ViewStandIns.h"

namespace {

const QStringList kGroupChildren{"Posteingang", "Postausgang", "Gesendete",
                                 "Gelöschte",   "Entwürfe",    "Junk-E-Mail"};

class SideBar : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
    MailKonten->Clear();
    IMAPJobs->Clear();
    Options->SetKnotenAlleKontenAnzeigen(true);
    Options->SetAlleKontenPosteingangExpanded(false);
    ViewMailProps->SetSelectedNodeMailKontoID(QByteArray());
    Form = std::make_unique<TFireMonkeyForm>();
    Form->resize(1000, 700);
    Form->show();
    Form->Initialisize();
    Form->IsInitialisize = true;
    MyEventHandler->OnSendMailKontoIndexToService = [this](TMailKonto* K, int I) {
      Events << QStringLiteral("SendMailKontoIndexToService %1 %2")
                    .arg(QString::fromUtf8(K->DisplayString()))
                    .arg(I);
    };
    MyEventHandler->OnSendLocalFoldersToService = [this](TMailKonto* K, TLocalFolders* F) {
      Events << QStringLiteral("SendLocalFoldersToService %1 %2")
                    .arg(QString::fromUtf8(K->DisplayString()))
                    .arg(F == K->LocalFolders());
    };
    MyEventHandler->OnShutDown = [this](TSender) { Events << QStringLiteral("ShutDown"); };
    MyEventHandler->OnDownloadThisAccount = [this](TPersistent*, TMailKonto* K, TLocalFolder* F) {
      Events << QStringLiteral("DownloadThisAccount %1 %2")
                    .arg(QString::fromUtf8(K->DisplayString()), F ? F->Name() : QStringLiteral("-"));
    };
    MyEventHandler->OnOrdnerAlsGelesenMarkieren = [this](TPersistent*, TMailKonto*, TLocalFolder* F) {
      Events << QStringLiteral("OrdnerAlsGelesenMarkieren ") + F->Name();
    };
    MyEventHandler->OnOrdnerAbonnieren = [this](TPersistent*, TMailKonto* K) {
      Events << QStringLiteral("OrdnerAbonnieren ") + QString::fromUtf8(K->DisplayString());
    };
    MyEventHandler->OnMailsBeiProviderLöschen = [this](TPersistent*, TMailKonto* K) {
      Events << QStringLiteral("MailsBeiProviderLöschen ") + QString::fromUtf8(K->DisplayString());
    };
  }
  void TearDown() override {
    Fmx::setModalAnswerer(nullptr);
    DeleteAllMailsOfView = nullptr;
    MyEventHandler->OnSendMailKontoIndexToService = nullptr;
    MyEventHandler->OnSendLocalFoldersToService = nullptr;
    MyEventHandler->OnShutDown = nullptr;
    MyEventHandler->OnDownloadThisAccount = nullptr;
    MyEventHandler->OnOrdnerAlsGelesenMarkieren = nullptr;
    MyEventHandler->OnOrdnerAbonnieren = nullptr;
    MyEventHandler->OnMailsBeiProviderLöschen = nullptr;
    Form.reset();
    MailKonten->Clear();
    IMAPJobs->Clear();
    ViewFactories() = TViewFactories();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static TMailKonto* AddPop3(const char* Name) {
    TMailKonto* konto = MailKonten->Add();
    konto->SetMailKontoTyp(MailKontoTypPop3);
    konto->SetDisplayName(Name);
    konto->SetPOP3Server("pop.example.de");
    konto->CheckLocalFolderArchitektur();
    return konto;
  }
  // An IMAP account with the server's folders INBOX (with Kunden below it), Archiv and
  // Gelöschte.
  static TMailKonto* AddIMAP(const char* Name) {
    TMailKonto* konto = MailKonten->Add();
    konto->SetMailKontoTyp(MailKontoTypIMAP);
    konto->SetDisplayName(Name);
    konto->SetIMAPServer("imap.example.de");
    TLocalFolders* top = konto->LocalFolders();
    for (const char* box : {"INBOX.Kunden", "Archiv", "Gelöschte"})
      top->SearchOrCreateFolder(top, QString::fromUtf8(box), QString());
    std::function<void(TLocalFolders*)> mark = [&](TLocalFolders* L) {
      for (int i = 0; i < L->Count(); ++i) {
        L->GetItem(i)->SetAufIMAPServer(true);
        mark(L->GetItem(i)->LocalFolders());
      }
    };
    mark(top);
    return konto;
  }
  static TMail* AddMail(TMailKonto* Konto, TLocalFolder* Folder, bool Readed) {
    TMail* mail = Konto->Mails()->Add();
    mail->SetLocalFolderID(Folder->ID());
    mail->SetReaded(Readed);
    return mail;
  }

  TFloatButtons* Buttons() const { return Form->FloatBar->FloatButtons; }
  static QStringList IDs(TFloatButtons* List) {
    QStringList out;
    for (int i = 0; i < List->Count(); ++i) out << QString::fromUtf8(List->GetItem(i)->ID());
    return out;
  }
  TFloatButton* ButtonOf(TLocalFolder* Folder) { return Form->FloatButtonOfLocalFolderID(Folder->ID()); }
  TFloatButton* ButtonOf(TMailKonto* Konto) {
    for (int i = 0; i < Buttons()->Count(); ++i)
      if (Buttons()->GetItem(i)->TagItem == Konto) return Buttons()->GetItem(i);
    return nullptr;
  }

  void RightClick(TFloatButton* Button) {
    Form->FloatButtonOnMouseDown(Button, TMouseButton::mbRight, {}, 5, 5);
  }
  // The open menu's rows as "caption" (separators "-").
  QStringList Menu() const {
    QStringList out;
    if (!Form->PopupForm || !Form->ListPanelPopupForm) return out;
    TInfoItems* items = Form->ListPanelPopupForm->InfoItems;
    for (int i = 0; i < items->Count(); ++i) out << items->GetItem(i)->Caption;
    return out;
  }
  TInfoItem* MenuItem(const QString& Caption) const {
    TInfoItems* items = Form->ListPanelPopupForm->InfoItems;
    for (int i = 0; i < items->Count(); ++i)
      if (items->GetItem(i)->Caption == Caption) return items->GetItem(i);
    return nullptr;
  }
  // The pending deferred calls of 200 ms.
  static QList<TTimeItem*> Pending() {
    QList<TTimeItem*> out;
    for (int i = 0; i < TimerManager->TimeItems.Count(); ++i) {
      TTimeItem* item = TimerManager->TimeItems.GetItem(i);
      if (!item->Ready && !item->Cancelled() && item->Timer && item->Timer->isActive() &&
          item->Timer->interval() == 200)
        out << item;
    }
    return out;
  }
  // Clicks the menu row, checks that nothing ran yet, then fires the command's timer.
  void Choose(TFloatButton* Button, const QString& Caption) {
    RightClick(Button);
    TInfoItem* item = MenuItem(Caption);
    ASSERT_NE(item, nullptr) << Caption.toStdString() << " not in " << Menu().join(u'|').toStdString();
    const QStringList before = Events;
    const int jobs = IMAPJobs->Count();
    item->OnClick(item);
    EXPECT_EQ(Form->PopupForm.data(), nullptr);
    EXPECT_EQ(Events, before);
    EXPECT_EQ(IMAPJobs->Count(), jobs);
    const QList<TTimeItem*> pending = Pending();
    ASSERT_EQ(pending.size(), 1);
    TimerManager->OwnOnTimer(pending.first());
  }
  // Answers the coming dialogs: the yes/no questions with Yes (button 0) or No, the input
  // dialog with the text, the message box with Ok; records each dialog's text.
  void Answer(bool Yes, const QString& Input = QString()) {
    Fmx::setModalAnswerer([this, Yes, Input](FmxModalDialog& D) {
      Dialogs << D.DialogText();
      if (D.DialogEdit()) {
        QTest::keyClick(D.DialogEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(D.DialogEdit(), Input);
        QTest::mouseClick(D.DialogButtons().at(0), Qt::LeftButton);
      } else {
        QTest::mouseClick(D.DialogButtons().at(Yes ? 0 : D.DialogButtons().size() - 1), Qt::LeftButton);
      }
    });
  }

  std::unique_ptr<TFireMonkeyForm> Form;
  QStringList Events;
  QStringList Dialogs;
};

// Two POP3 accounts with the option show the group with its six children (IDs, sizes, glyphs)
// selected for the inbox; an added IMAP account takes the group away.
TEST_F(SideBar, TheGroupOfAllAccountsOnlyForSeveralPop3Accounts) {
  AddPop3("Privat");
  AddPop3("Verein");
  Form->UpdateMainBar();
  ASSERT_NE(Form->FloatBar, nullptr);
  EXPECT_EQ(IDs(Buttons()), (QStringList{"Alle Konten", "Privat", "Verein"}));
  TFloatButton* group = Buttons()->GetItem(0);
  EXPECT_EQ(group->TagObject, nullptr);
  EXPECT_EQ(group->TagItem, nullptr);
  EXPECT_EQ(IDs(group->FloatButtons), kGroupChildren);
  EXPECT_EQ(group->FloatButtons->GetItem(0)->ImageIndex(), viiMailInto);
  EXPECT_EQ(group->FloatButtons->GetItem(5)->ImageIndex(), viiSignForbidden);
  EXPECT_DOUBLE_EQ(group->FloatButtons->GetItem(3)->FontSize, 18.0);
  EXPECT_DOUBLE_EQ(group->FloatButtons->GetItem(3)->CollapsedHeight, 30.0);
  EXPECT_EQ(Form->FloatBar->SelectedButton(), group);
  EXPECT_EQ(ViewMailProps->SelectedNodeMailProperty(), QByteArrayLiteral("Posteingang"));

  Options->SetKnotenAlleKontenAnzeigen(false);
  Form->UpdateMainBar();
  EXPECT_EQ(IDs(Buttons()), (QStringList{"Privat", "Verein"}));
  Options->SetKnotenAlleKontenAnzeigen(true);
  AddIMAP("Firma");
  Form->UpdateMainBar();
  EXPECT_EQ(IDs(Buttons()), (QStringList{"Privat", "Verein", "Firma"}));
}

// Account and folder buttons: captions, IDs, tags, struck-out and italic IMAP folders, hidden
// folders left out, the IMAP outbox last, unread counts and the footer of the views.
TEST_F(SideBar, AccountsFoldersOutboxAndFooter) {
  TMailKonto* pop = AddPop3("Privat");
  TMailKonto* imap = AddIMAP("Firma");
  TLocalFolders* top = imap->LocalFolders();
  TLocalFolder* archiv = top->LocalFolderOfName("Archiv");
  archiv->SetAufIMAPServer(false);
  TLocalFolder* geloeschte = top->LocalFolderOfName("Gelöschte");
  geloeschte->SetRenameName("Papierkorb");
  TLocalFolder* inbox = top->LocalFolderOfName("INBOX");
  TLocalFolder* kunden = inbox->LocalFolders()->GetItem(0);
  AddMail(imap, kunden, false);
  AddMail(imap, kunden, false);
  AddMail(imap, kunden, true);
  TLocalFolder* junk = pop->LocalFolders()->LocalFolderOfType(FolderTypeJunkEMail);
  junk->SetAnzeigen(false);
  Form->UpdateMainBar();

  EXPECT_EQ(IDs(Buttons()), (QStringList{"Privat", "Firma"}));
  TFloatButton* popButton = ButtonOf(pop);
  ASSERT_NE(popButton, nullptr);
  EXPECT_EQ(popButton->Caption, QStringLiteral("Privat"));
  EXPECT_EQ(IDs(popButton->FloatButtons),
            (QStringList{"Posteingang", "Entwürfe", "Gesendete", "Papierkorb", "Postausgang"}));
  TFloatButton* imapButton = ButtonOf(imap);
  EXPECT_EQ(IDs(imapButton->FloatButtons), (QStringList{"INBOX", "Archiv", "Gelöschte", "Postausgang"}));
  TFloatButton* outbox = imapButton->FloatButtons->GetItem(3);
  EXPECT_EQ(outbox->TagItem, imap);
  EXPECT_EQ(outbox->TagItem2, nullptr);
  EXPECT_EQ(outbox->ImageIndex(), viiGear);
  EXPECT_EQ(outbox->Caption, LangText("Postausgang"));

  TFloatButton* kundenButton = ButtonOf(kunden);
  ASSERT_NE(kundenButton, nullptr);
  EXPECT_EQ(kundenButton->TagItem, imap);
  EXPECT_EQ(kundenButton->TagItem2, kunden);
  EXPECT_EQ(kundenButton->GetParentButton(), ButtonOf(inbox));
  EXPECT_EQ(kundenButton->RightCaption, QStringLiteral("2"));
  EXPECT_EQ(ButtonOf(inbox)->RightCaption, QStringLiteral(" "));
  EXPECT_EQ(ButtonOf(inbox)->FontStyles, TFontStyles());
  EXPECT_TRUE(ButtonOf(archiv)->FontStyles.testFlag(fsStrikeOut));
  EXPECT_TRUE(ButtonOf(geloeschte)->FontStyles.testFlag(fsItalic));
  EXPECT_FALSE(ButtonOf(geloeschte)->FontStyles.testFlag(fsStrikeOut));
  ASSERT_NE(ButtonOf(archiv)->LabelCaption, nullptr);
  EXPECT_TRUE(ButtonOf(archiv)->LabelCaption->Font().strikeOut());
  EXPECT_TRUE(ButtonOf(geloeschte)->LabelCaption->Font().italic());

  EXPECT_EQ(IDs(Form->FloatBar->FooterButtons),
            (QStringList{"Kontakte", "Kalender", "Einstellungen", "Beenden"}));
  EXPECT_EQ(Form->FloatBar->FooterButtons->GetItem(0)->TagObject, Form.get());
  EXPECT_EQ(Form->FloatBar->HeaderLabel->Text(), QStringLiteral("Velmora\r\nMail"));
  EXPECT_EQ(Form->FloatBar->HeaderLabel->FontColor(), AccentColor);
  EXPECT_TRUE(Form->FloatBar->HeaderLabel->Font().bold());
}

// Expansion survives rebuilds through the records and the option; a grandchild opened by the
// user makes every level above it grow, not only its parent.
TEST_F(SideBar, ExpansionIsStoredAndRestoredAtEveryLevel) {
  TMailKonto* imap = AddIMAP("Firma");
  TLocalFolder* inbox = imap->LocalFolders()->LocalFolderOfName("INBOX");
  TLocalFolder* kunden = inbox->LocalFolders()->GetItem(0);
  kunden->LocalFolders()->Add()->SetName("Tief");
  Form->UpdateMainBar();

  // Through the arrows, as the user does.
  auto arrow = [](TFloatButton* B) {
    ASSERT_NE(B->ArrowImage, nullptr);
    B->ArrowImage->OnClick(B->ArrowImage.data());
  };
  arrow(ButtonOf(imap));
  EXPECT_TRUE(imap->TreeViewExpanded());
  arrow(ButtonOf(inbox));
  arrow(ButtonOf(kunden));
  EXPECT_TRUE(inbox->Expanded());
  EXPECT_TRUE(kunden->Expanded());
  QTest::qWait(1);
  // The account: its own row, four folder rows, Kunden and Tief.
  EXPECT_FLOAT_EQ(ButtonOf(imap)->Rectangle->Height(), 36 + 6 * 30);

  Form->UpdateMainBar();
  EXPECT_TRUE(ButtonOf(imap)->Expanded());
  EXPECT_TRUE(ButtonOf(kunden)->Expanded());
  EXPECT_FLOAT_EQ(ButtonOf(imap)->Rectangle->Height(), 36 + 6 * 30);

  arrow(ButtonOf(kunden));
  EXPECT_FALSE(kunden->Expanded());
  QTest::qWait(1);
  EXPECT_FLOAT_EQ(ButtonOf(imap)->Rectangle->Height(), 36 + 5 * 30);
}

TEST_F(SideBar, TheGroupsExpansionIsAnOption) {
  AddPop3("Privat");
  AddPop3("Verein");
  Form->UpdateMainBar();
  TFloatButton* group = Buttons()->GetItem(0);
  group->ArrowImage->OnClick(group->ArrowImage.data());
  EXPECT_TRUE(Options->AlleKontenPosteingangExpanded());
  Form->UpdateMainBar();
  EXPECT_TRUE(Buttons()->GetItem(0)->Expanded());
}

// A caption click selects the folder for the mail view and switches to it; the header click
// reselects that button; a footer click switches to its view; a rebuild forgets the button.
TEST_F(SideBar, CaptionAndHeaderClicks) {
  TMailKonto* imap = AddIMAP("Firma");
  Form->UpdateMainBar();
  Form->SwitchToView("Kalender");
  TLocalFolder* archiv = imap->LocalFolders()->LocalFolderOfName("Archiv");
  TFloatButton* button = ButtonOf(archiv);
  Form->FloatButtonOnExecute(Form->FloatBar, button);
  EXPECT_EQ(CurrentViewName, QStringLiteral("E-Mails"));
  EXPECT_EQ(ViewMailProps->SelectedNodeMailKontoID(), imap->ID());
  EXPECT_EQ(ViewMailProps->SelectedNodeMailProperty(), QByteArrayLiteral("Archiv"));
  EXPECT_EQ(ViewMailProps->ActiveLocalFolderID(), archiv->ID());
  EXPECT_EQ(ViewMailProps->ActiveLocalFolderMailBox(), QStringLiteral("Archiv"));
  EXPECT_EQ(Form->LastEmailFloatButton, button);
  EXPECT_TRUE(button->Selected());

  // With the mail view live it is only asked to refresh.
  auto* mails = qobject_cast<TViewStandIn*>(ViewMails->AsObject());
  TFloatButton* outbox = ButtonOf(imap)->FloatButtons->GetItem(3);
  Form->FloatButtonOnExecute(Form->FloatBar, outbox);
  EXPECT_TRUE(mails->Calls().contains("RefreshLater"));
  EXPECT_EQ(ViewMailProps->ActiveLocalFolderID(), QByteArray());
  EXPECT_EQ(ViewMailProps->SelectedNodeMailProperty(), QByteArrayLiteral("Postausgang"));
  EXPECT_FALSE(button->Selected());

  TFloatButton* kalender = Form->FloatBar->FooterButtons->GetItem(1);
  Form->FloatButtonOnExecute(Form->FloatBar, kalender);
  EXPECT_EQ(CurrentViewName, QStringLiteral("Kalender"));
  EXPECT_TRUE(kalender->Selected());
  Form->FloatBarHeaderOnClick(nullptr);
  EXPECT_EQ(CurrentViewName, QStringLiteral("E-Mails"));
  EXPECT_TRUE(outbox->Selected());
  EXPECT_FALSE(kalender->Selected());

  Form->UpdateMainBar();
  EXPECT_EQ(Form->LastEmailFloatButton, nullptr);
  Form->FloatBarHeaderOnClick(nullptr);
  EXPECT_EQ(Form->FloatBar->SelectedButton(), nullptr);
}

// Nothing happens before the main window has initialised the form.
TEST_F(SideBar, ClicksBeforeTheInitialisationDoNothing) {
  AddIMAP("Firma");
  Form->UpdateMainBar();
  Form->IsInitialisize = false;
  Form->FloatButtonOnExecute(Form->FloatBar, Form->FloatBar->FooterButtons->GetItem(1));
  EXPECT_NE(CurrentViewName, QStringLiteral("Kalender"));
}

// A right click on a footer button switches the view and opens no menu; on the group or one
// of its children it opens none either.
TEST_F(SideBar, RightClicksOnViewsAndTheGroupOpenNoMenu) {
  AddPop3("Privat");
  AddPop3("Verein");
  Form->UpdateMainBar();
  RightClick(Form->FloatBar->FooterButtons->GetItem(0));
  EXPECT_EQ(CurrentViewName, QStringLiteral("Kontakte"));
  EXPECT_EQ(Form->PopupForm.data(), nullptr);
  RightClick(Buttons()->GetItem(0));
  EXPECT_EQ(Form->PopupForm.data(), nullptr);
  RightClick(Buttons()->GetItem(0)->FloatButtons->GetItem(0));
  EXPECT_EQ(Form->PopupForm.data(), nullptr);
  RightClick(Buttons()->GetItem(1));
  EXPECT_NE(Form->PopupForm.data(), nullptr);
}

// The outbox button of an IMAP account names neither an account (its ID is not the account's)
// nor a folder: it has no menu rows, so no menu opens.
TEST_F(SideBar, TheOutboxOfAnImapAccountOpensNoMenu) {
  TMailKonto* imap = AddIMAP("Firma");
  Form->UpdateMainBar();
  TFloatButtons* children = ButtonOf(imap)->FloatButtons;
  TFloatButton* outbox = children->GetItem(children->Count() - 1);
  ASSERT_EQ(outbox->ID(), QByteArrayLiteral("Postausgang"));
  RightClick(outbox);
  EXPECT_EQ(Form->PopupForm.data(), nullptr) << Menu().join(u'|').toStdString();
}

struct MenuCase {
  const char* Name;
  // Builds the accounts, answers the button to click.
  std::function<TFloatButton*(SideBar*, TFireMonkeyForm*)> Button;
  QStringList Rows;
};

class SideBarMenus : public SideBar, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(SideBarMenus, RowsOfTheContextMenu) {
  TFloatButton* button = GetParam().Button(this, Form.get());
  ASSERT_NE(button, nullptr);
  RightClick(button);
  ASSERT_NE(Form->PopupForm.data(), nullptr);
  QStringList expected;
  for (const QString& row : GetParam().Rows) expected << (row == "-" ? row : LangText(row));
  EXPECT_EQ(Menu(), expected);
  // Separators are 12 high, the other rows 26; the form fits them with 9 to spare.
  float height = 0;
  for (const QString& row : expected) height += row == "-" ? 12 : 26;
  EXPECT_EQ(Form->PopupForm->height(), int(height + 9));
  EXPECT_EQ(Form->PopupForm->width(), int(PopupWidth));
  // A dropped separator leaves nothing behind that covers the first row.
  EXPECT_EQ(MenuRowsStandAlone(Form->ListPanelPopupForm).toStdString(), "");
}

const MenuCase kMenus[] = {
    {"OnlyAccount",
     [](SideBar* T, TFireMonkeyForm* F) {
       TMailKonto* k = T->AddPop3("Privat");
       F->UpdateMainBar();
       return T->ButtonOf(k);
     },
     {"Abrufen", "-", "Neuer Ordner"}},
    {"FirstOfSeveralImapAccounts",
     [](SideBar* T, TFireMonkeyForm* F) {
       TMailKonto* k = T->AddIMAP("Firma");
       T->AddIMAP("Verein");
       F->UpdateMainBar();
       return T->ButtonOf(k);
     },
     {"Abrufen", "-", "Ordner abonnieren", "Neuer Ordner", "-", "Nach unten verschieben"}},
    {"MiddleAccount",
     [](SideBar* T, TFireMonkeyForm* F) {
       T->AddPop3("A");
       TMailKonto* k = T->AddPop3("B");
       T->AddPop3("C");
       F->UpdateMainBar();
       return T->ButtonOf(k);
     },
     {"Abrufen", "-", "Neuer Ordner", "-", "Nach oben verschieben", "Nach unten verschieben"}},
    {"Pop3Inbox",
     [](SideBar* T, TFireMonkeyForm* F) {
       TMailKonto* k = T->AddPop3("Privat");
       F->UpdateMainBar();
       return T->ButtonOf(k->LocalFolders()->LocalFolderOfName("Posteingang"));
     },
     {"Abrufen", "-", "Als gelesen markieren", "-", "Neuer Ordner", "E-Mails beim Provider löschen", "-",
      "Nach unten verschieben"}},
    {"Pop3SubFolder",
     [](SideBar* T, TFireMonkeyForm* F) {
       TMailKonto* k = T->AddPop3("Privat");
       TLocalFolder* sub = k->LocalFolders()->LocalFolderOfName("Posteingang")->LocalFolders()->Add();
       sub->SetName("Rechnungen");
       F->UpdateMainBar();
       return T->ButtonOf(sub);
     },
     {"Als gelesen markieren", "-", "Neuer Ordner", "Ordner umbenennen", "Ordner löschen"}},
    {"Pop3TopFolderInTheMiddle",
     [](SideBar* T, TFireMonkeyForm* F) {
       TMailKonto* k = T->AddPop3("Privat");
       F->UpdateMainBar();
       return T->ButtonOf(k->LocalFolders()->LocalFolderOfName("Gesendete"));
     },
     {"Als gelesen markieren", "-", "Neuer Ordner", "-", "Nach oben verschieben", "Nach unten verschieben"}},
    {"ImapGeloeschteLast",
     [](SideBar* T, TFireMonkeyForm* F) {
       TMailKonto* k = T->AddIMAP("Firma");
       F->UpdateMainBar();
       return T->ButtonOf(k->LocalFolders()->LocalFolderOfName("Gelöschte"));
     },
     {"Abrufen (nur dieser Ordner)", "-", "Als gelesen markieren", "-", "Neuer Ordner", "Ordner umbenennen",
      "Ordner löschen", "-", "Nach oben verschieben", "Alle E-Mails löschen"}},
};

INSTANTIATE_TEST_SUITE_P(Table, SideBarMenus, ::testing::ValuesIn(kMenus),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The menu's rows carry the command untranslated and the account's ID; the menu lies at the
// pointer, measured from the hub's position of the form's origin.
TEST_F(SideBar, MenuRowsCarryCommandAccountAndFolder) {
  TMailKonto* imap = AddIMAP("Firma");
  Form->UpdateMainBar();
  TLocalFolder* archiv = imap->LocalFolders()->LocalFolderOfName("Archiv");
  MyEventHandler->OnMainformPosition = [](TPersistent*) { return QPoint(100, 50); };
  RightClick(ButtonOf(archiv));
  MyEventHandler->OnMainformPosition = nullptr;
  TInfoItem* fetch = MenuItem(LangText("Abrufen (nur dieser Ordner)"));
  ASSERT_NE(fetch, nullptr);
  EXPECT_EQ(fetch->TagString2, QStringLiteral("Abrufen"));
  EXPECT_EQ(fetch->TagString, QString::fromLatin1(imap->ID()));
  TInfoItem* separator = Form->ListPanelPopupForm->InfoItems->GetItem(1);
  EXPECT_EQ(separator->Caption, QStringLiteral("-"));
  EXPECT_EQ(separator->TagString2, QStringLiteral("0"));
  EXPECT_FALSE(separator->Enabled());
  const QPoint mouse = QCursor::pos();
  const QPoint expected =
      Form->BaseRectangle()->Widget()->mapToGlobal(QPoint(0, Form->BaseRectangle()->Widget()->height())) +
      QPoint(mouse.x() - 100, mouse.y() - (50 + Form->height()) - 26 + 31);
  EXPECT_EQ(Form->PopupForm->pos(), expected);

  // Fetching: this folder only; from the account's menu the whole account.
  Choose(ButtonOf(archiv), LangText("Abrufen (nur dieser Ordner)"));
  Choose(ButtonOf(imap), LangText("Abrufen"));
  EXPECT_EQ(Events, (QStringList{"DownloadThisAccount Firma Archiv", "DownloadThisAccount Firma -"}));
}

// Moving an account up sends its position twice, down once; the table order follows.
TEST_F(SideBar, MovingAccountsSendsTheirPosition) {
  AddPop3("A");
  TMailKonto* b = AddPop3("B");
  Form->UpdateMainBar();
  MailKonten->Changed = false;
  Choose(ButtonOf(b), LangText("Nach oben verschieben"));
  EXPECT_EQ(MailKonten->GetItem(0), b);
  EXPECT_TRUE(MailKonten->Changed);
  EXPECT_EQ(Events, (QStringList{"SendMailKontoIndexToService B 0", "SendMailKontoIndexToService B 0"}));
  EXPECT_EQ(IDs(Buttons()).mid(1), (QStringList{"B", "A"}));
  Events.clear();
  Choose(ButtonOf(b), LangText("Nach unten verschieben"));
  EXPECT_EQ(MailKonten->GetItem(1), b);
  EXPECT_EQ(Events, (QStringList{"SendMailKontoIndexToService B 1"}));
}

// Moving a folder down puts it one place later in its list and sends the folder list.
TEST_F(SideBar, MovingAFolderDownSendsTheFolderList) {
  TMailKonto* pop = AddPop3("Privat");
  Form->UpdateMainBar();
  TLocalFolder* gesendete = pop->LocalFolders()->LocalFolderOfName("Gesendete");
  const int index = gesendete->Index();
  Choose(ButtonOf(gesendete), LangText("Nach unten verschieben"));
  EXPECT_EQ(gesendete->Index(), index + 1);
  EXPECT_EQ(Events, (QStringList{"SendLocalFoldersToService Privat 1"}));
  EXPECT_EQ(ButtonOf(gesendete)->Index(), index + 1);
}

// "Neuer Ordner" on an IMAP account: the name from the dialog, a job that reports when done,
// the folder list sent, and the folder struck out until the server has it.
TEST_F(SideBar, NewFolderOnAnImapAccountQueuesAJob) {
  TMailKonto* imap = AddIMAP("Firma");
  Form->UpdateMainBar();
  Answer(true, QStringLiteral("Projekte"));
  Choose(ButtonOf(imap), LangText("Neuer Ordner"));
  EXPECT_EQ(Dialogs, (QStringList{LangText("Name des Ordners")}));
  TLocalFolder* made = imap->LocalFolders()->LocalFolderOfName("Projekte");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->FolderType(), FolderTypeUnknown);
  EXPECT_EQ(made->ImageIndex(), viiFolder);
  ASSERT_EQ(IMAPJobs->Count(), 1);
  const TIMAPJob* job = IMAPJobs->GetItem(0);
  EXPECT_EQ(job->IMAPJobType, IMAPJobTypeNewMailBox);
  EXPECT_EQ(job->MailKontoID, imap->ID());
  EXPECT_EQ(job->MailBox, QStringLiteral("Projekte"));
  EXPECT_TRUE(job->EventAfterJob);
  EXPECT_EQ(Events, (QStringList{"SendLocalFoldersToService Firma 1"}));
  ASSERT_NE(ButtonOf(made), nullptr);
  EXPECT_TRUE(ButtonOf(made)->LabelCaption->Font().strikeOut());

  // Below a folder: the parent's type, the parent opened; an empty answer changes nothing.
  TLocalFolder* inbox = imap->LocalFolders()->LocalFolderOfName("INBOX");
  Answer(true, QStringLiteral("Neu"));
  Choose(ButtonOf(inbox), LangText("Neuer Ordner"));
  EXPECT_TRUE(inbox->Expanded());
  ASSERT_EQ(IMAPJobs->Count(), 2);
  EXPECT_EQ(IMAPJobs->GetItem(1)->MailBox, QStringLiteral("INBOX.Neu"));
  Answer(true, QString());
  const int folders = imap->LocalFolders()->Count();
  Choose(ButtonOf(imap), LangText("Neuer Ordner"));
  EXPECT_EQ(imap->LocalFolders()->Count(), folders);
  EXPECT_EQ(IMAPJobs->Count(), 2);
}

// "Ordner umbenennen" on an IMAP folder shows it in italics until the job has run; on a POP3
// folder the name changes at once.
TEST_F(SideBar, RenamingFolders) {
  TMailKonto* imap = AddIMAP("Firma");
  TMailKonto* pop = AddPop3("Privat");
  TLocalFolder* sub = pop->LocalFolders()->LocalFolderOfName("Posteingang")->LocalFolders()->Add();
  sub->SetName("Alt");
  Form->UpdateMainBar();
  TLocalFolder* kunden = imap->LocalFolders()->LocalFolderOfName("INBOX")->LocalFolders()->GetItem(0);
  Answer(true, QStringLiteral("Klienten"));
  Choose(ButtonOf(kunden), LangText("Ordner umbenennen"));
  EXPECT_EQ(kunden->Name(), QStringLiteral("Kunden"));
  EXPECT_EQ(kunden->RenameName(), QStringLiteral("Klienten"));
  ASSERT_EQ(IMAPJobs->Count(), 1);
  EXPECT_EQ(IMAPJobs->GetItem(0)->IMAPJobType, IMAPJobTypeRenameMailBox);
  EXPECT_EQ(IMAPJobs->GetItem(0)->MailBox, QStringLiteral("INBOX.Kunden"));
  EXPECT_EQ(IMAPJobs->GetItem(0)->TargetMailBox, QStringLiteral("INBOX.Klienten"));
  EXPECT_TRUE(IMAPJobs->GetItem(0)->EventAfterJob);
  EXPECT_TRUE(ButtonOf(kunden)->LabelCaption->Font().italic());
  EXPECT_EQ(Events, (QStringList{"SendLocalFoldersToService Firma 1"}));

  Choose(ButtonOf(sub), LangText("Ordner umbenennen"));
  EXPECT_EQ(sub->Name(), QStringLiteral("Klienten"));
  EXPECT_EQ(IMAPJobs->Count(), 1);
  EXPECT_FALSE(ButtonOf(sub)->LabelCaption->Font().italic());
}

// Deleting: a folder still holding a mail (also one below it) is refused; an empty POP3
// folder disappears at once; an empty IMAP folder stays until the engine has deleted it.
TEST_F(SideBar, DeletingFolders) {
  TMailKonto* pop = AddPop3("Privat");
  TMailKonto* imap = AddIMAP("Firma");
  TLocalFolders* popInbox = pop->LocalFolders()->LocalFolderOfName("Posteingang")->LocalFolders();
  TLocalFolder* full = popInbox->Add();
  full->SetName("Voll");
  TLocalFolder* below = full->LocalFolders()->Add();
  below->SetName("Darunter");
  TLocalFolder* empty = popInbox->Add();
  empty->SetName("Leer");
  AddMail(pop, below, true);
  Form->UpdateMainBar();

  Answer(true);
  Choose(ButtonOf(full), LangText("Ordner löschen"));
  EXPECT_EQ(Dialogs, (QStringList{LangText("Möchten Sie diesen Ordner wirklich löschen?"),
                                  LangText("Bitte entfernen Sie erst alle Elemente dieses Ordners!")}));
  EXPECT_EQ(popInbox->Count(), 2);
  EXPECT_TRUE(Events.isEmpty());

  Dialogs.clear();
  Answer(false);
  Choose(ButtonOf(empty), LangText("Ordner löschen"));
  EXPECT_EQ(popInbox->Count(), 2);
  Answer(true);
  ViewMailProps->SetActiveLocalFolderID(empty->ID());
  const QByteArray emptyID = empty->ID();
  Choose(ButtonOf(empty), LangText("Ordner löschen"));
  EXPECT_EQ(popInbox->Count(), 1);
  EXPECT_EQ(Form->FloatButtonOfLocalFolderID(emptyID), nullptr);
  EXPECT_EQ(ViewMailProps->ActiveLocalFolderID(), QByteArray());
  EXPECT_EQ(Events, (QStringList{"SendLocalFoldersToService Privat 1"}));

  TLocalFolder* archiv = imap->LocalFolders()->LocalFolderOfName("Archiv");
  Choose(ButtonOf(archiv), LangText("Ordner löschen"));
  EXPECT_NE(ButtonOf(archiv), nullptr);
  ASSERT_EQ(IMAPJobs->Count(), 1);
  EXPECT_EQ(IMAPJobs->GetItem(0)->IMAPJobType, IMAPJobTypeDeleteMailBox);
  EXPECT_EQ(IMAPJobs->GetItem(0)->MailBox, QStringLiteral("Archiv"));
  EXPECT_TRUE(IMAPJobs->GetItem(0)->EventAfterJob);
}

// The other commands of the menu and their hub events.
TEST_F(SideBar, MarkReadSubscribeAndDeleteAtTheProvider) {
  TMailKonto* pop = AddPop3("Privat");
  TMailKonto* imap = AddIMAP("Firma");
  pop->SetMailsOfPop3Server(17);
  TLocalFolder* inbox = pop->LocalFolders()->LocalFolderOfName("Posteingang");
  TMail* mail = AddMail(pop, inbox, false);
  Form->UpdateMainBar();
  EXPECT_EQ(ButtonOf(inbox)->RightCaption, QStringLiteral("1"));

  MyEventHandler->OnOrdnerAlsGelesenMarkieren = [this, mail](TPersistent*, TMailKonto*, TLocalFolder* F) {
    Events << QStringLiteral("OrdnerAlsGelesenMarkieren ") + F->Name();
    mail->SetReaded(true);
  };
  Choose(ButtonOf(inbox), LangText("Als gelesen markieren"));
  EXPECT_EQ(ButtonOf(inbox)->RightLabelCaption->Text(), QStringLiteral(" "));
  Choose(ButtonOf(imap), LangText("Ordner abonnieren"));
  Answer(false);
  Choose(ButtonOf(inbox), LangText("E-Mails beim Provider löschen"));
  Answer(true);
  Choose(ButtonOf(inbox), LangText("E-Mails beim Provider löschen"));
  EXPECT_EQ(Events, (QStringList{"OrdnerAlsGelesenMarkieren Posteingang", "OrdnerAbonnieren Firma",
                                 "MailsBeiProviderLöschen Privat"}));
  ASSERT_EQ(Dialogs.size(), 2);
  EXPECT_EQ(Dialogs[0], LangText("Möchten Sie") + " 17 " + LangText("E-Mails auf") + " pop.example.de " +
                            LangText("unwiderruflich löschen?") + "\r\n" +
                            LangText("Ihre lokal gespeicherten E-Mails bleiben davon unberührt."));
}

// "Beenden" answered "Ja" raises ShutDown, "Nein" nothing.
TEST_F(SideBar, EndingTheProgramAsks) {
  AddPop3("Privat");
  Form->UpdateMainBar();
  TFloatButton* beenden = Form->FloatBar->FooterButtons->GetItem(3);
  ASSERT_EQ(beenden->ID(), QByteArrayLiteral("Beenden"));
  Answer(false);
  Form->FloatButtonOnExecute(Form->FloatBar, beenden);
  EXPECT_TRUE(Events.isEmpty());
  Answer(true);
  Form->FloatButtonOnExecute(Form->FloatBar, beenden);
  EXPECT_EQ(Events, (QStringList{"ShutDown"}));
  EXPECT_EQ(Dialogs, (QStringList{"Programm beenden?", "Programm beenden?"}));
}

// "Alle E-Mails löschen" answered "Ja" calls the shell's hook and the mail view's UpdateView
// once each; "Nein" neither.
TEST_F(SideBar, DeletingAllMailsOfTheViewAsksFirst) {
  TMailKonto* imap = AddIMAP("Firma");
  Form->UpdateMainBar();
  Form->SwitchToView("E-Mails");
  auto* mails = qobject_cast<TViewStandIn*>(ViewMails->AsObject());
  int hook = 0;
  DeleteAllMailsOfView = [&hook](TFireMonkeyForm*) { ++hook; };
  TLocalFolder* geloeschte = imap->LocalFolders()->LocalFolderOfName("Gelöschte");
  Answer(false);
  Choose(ButtonOf(geloeschte), LangText("Alle E-Mails löschen"));
  EXPECT_EQ(hook, 0);
  EXPECT_EQ(mails->Calls().count("UpdateView"), 0);
  Answer(true);
  Choose(ButtonOf(geloeschte), LangText("Alle E-Mails löschen"));
  EXPECT_EQ(hook, 1);
  EXPECT_EQ(mails->Calls().count("UpdateView"), 1);
  EXPECT_EQ(Dialogs.last(), LangText("Möchten Sie wirklich alle E-Mails aus dieser Ansicht löschen?"));
}

// A new mail makes its folder bold until the mouse goes down on it, also across rebuilds of the
// bar; its unread count (the right caption) follows the mail states the main form forwards.
TEST_F(SideBar, NewMailBoldAndUnreadCounts) {
  TMailKonto* imap = AddIMAP("Firma");
  Form->UpdateMainBar();
  TLocalFolder* archiv = imap->LocalFolders()->LocalFolderOfName("Archiv");
  TMail* mail = AddMail(imap, archiv, false);
  EXPECT_EQ(Form->FloatButtonOfMail(mail), ButtonOf(archiv));
  Form->OnNewMail(nullptr, imap, mail);
  Form->OnUpdateMailStateInView(nullptr, mail, archiv->ID(), true, false, false);
  TFloatButton* button = ButtonOf(archiv);
  EXPECT_TRUE(button->LabelCaption->Font().bold());
  EXPECT_EQ(button->RightLabelCaption->Text(), QStringLiteral("1"));
  AddMail(imap, archiv, false);
  Form->OnUpdateGelesenStateInView(nullptr, imap, archiv->ID());
  EXPECT_EQ(button->RightLabelCaption->Text(), QStringLiteral("2"));

  // A rebuild of the bar (a new mailbox of another account, say) keeps the mark; the count
  // beside it stays plain.
  Form->UpdateMainBar();
  button = ButtonOf(archiv);
  EXPECT_TRUE(button->LabelCaption->Font().bold());
  EXPECT_FALSE(button->RightLabelCaption->Font().bold());

  Form->FloatButtonOnMouseDown(button, TMouseButton::mbLeft, {}, 5, 5);
  EXPECT_FALSE(button->LabelCaption->Font().bold());
  EXPECT_EQ(Form->PopupForm.data(), nullptr);
  Form->UpdateMainBar();
  EXPECT_FALSE(ButtonOf(archiv)->LabelCaption->Font().bold());

  TMail* loose = imap->Mails()->Add();
  EXPECT_EQ(Form->FloatButtonOfMail(loose), nullptr);
  EXPECT_EQ(Form->FloatButtonOfLocalFolderID(QByteArray()), nullptr);
  EXPECT_EQ(Form->FloatButtonOfMail(nullptr), nullptr);
}

// The program's modes: the footer offers "Protokoll", "Dienst" and "IMAP-Jobs" only on the
// maker's machine outside presentation mode; presentation mode shows sample names on the first
// three account buttons, whose IDs (and so their menus) stay the accounts'.
struct ModeCase {
  const char* Name;
  bool MakerMachine;
  bool Presentation;
  QStringList Footer;
  QStringList Accounts;
};

class SideBarModes : public SideBar, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SideBarModes, FooterAndAccountCaptions) {
  const ModeCase& c = GetParam();
  ScopedModes modes(c.MakerMachine, c.Presentation);
  AddPop3("Privat");
  TMailKonto* firma = AddIMAP("Firma");
  AddPop3("Verein");
  AddPop3("Kegelclub");
  Form->UpdateMainBar();

  TFloatButtons* footer = Form->FloatBar->FooterButtons;
  EXPECT_EQ(IDs(footer), c.Footer);
  for (int i = 0; i < footer->Count(); ++i) {
    TFloatButton* button = footer->GetItem(i);
    const QString id = QString::fromUtf8(button->ID());
    EXPECT_EQ(button->Caption, id == QLatin1String("IMAP-Jobs") ? id : LangText(id)) << id.toStdString();
    EXPECT_EQ(button->TagObject, Form.get());
  }
  // No group: one account is an IMAP account.
  EXPECT_EQ(IDs(Buttons()), (QStringList{"Privat", "Firma", "Verein", "Kegelclub"}));
  QStringList captions;
  for (int i = 0; i < Buttons()->Count(); ++i) captions << Buttons()->GetItem(i)->Caption;
  EXPECT_EQ(captions, c.Accounts);

  // A sample name still opens its account's menu.
  RightClick(ButtonOf(firma));
  EXPECT_EQ(Menu().mid(0, 3), (QStringList{LangText("Abrufen"), "-", LangText("Ordner abonnieren")}));

  // The maker's views open from their buttons.
  for (const char* view : {"Protokoll", "Dienst", "IMAP-Jobs"}) {
    TFloatButton* button = nullptr;
    for (int i = 0; i < footer->Count(); ++i)
      if (footer->GetItem(i)->ID() == view) button = footer->GetItem(i);
    if (!button) continue;
    Form->FloatButtonOnExecute(Form->FloatBar, button);
    EXPECT_EQ(CurrentViewName, QString::fromUtf8(view));
    EXPECT_TRUE(button->Selected());
  }
}

const QStringList kPlainFooter{"Kontakte", "Kalender", "Einstellungen", "Beenden"};
const QStringList kOwnNames{"Privat", "Firma", "Verein", "Kegelclub"};
const QStringList kSampleNames{"Max Mustermann", "Erika Musterfrau", "Beispiel GmbH", "Kegelclub"};

INSTANTIATE_TEST_SUITE_P(Table, SideBarModes,
                         ::testing::Values(ModeCase{"Plain", false, false, kPlainFooter, kOwnNames},
                                           ModeCase{"MakerMachine",
                                                    true,
                                                    false,
                                                    {"Kontakte", "Kalender", "Einstellungen", "Protokoll",
                                                     "Dienst", "IMAP-Jobs", "Beenden"},
                                                    kOwnNames},
                                           ModeCase{"Presentation", false, true, kPlainFooter, kSampleNames},
                                           ModeCase{"MakerMachineInPresentation", true, true, kPlainFooter,
                                                    kSampleNames}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The IMAP link arrows against a real server: the arrow of an account whose IMAP link is up
// shows the green glyph and names the server in its hint; a link that is down (or was never up)
// shows the plain arrow without a hint; an account without a link object keeps its arrow.
class SideBarWithDovecot : public SideBar {
 protected:
  static void SetUpTestSuite() {
    server.start(QList<testsupport::DovecotServer::User>{{kUser, QStringLiteral("pfeil-geheim")}});
  }
  static void TearDownTestSuite() { server.stop(); }
  // The glyphs of the program folder, as the program loads them.
  void SetUp() override {
    SavedImageFolder = ImageFolder;
    ImageFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Images");
    SideBar::SetUp();
  }
  void TearDown() override {
    SideBar::TearDown();
    ImageFolder = SavedImageFolder;
  }

  // Logs in to the test's Dovecot over TLS, trusting its certificate.
  void Connect(TIndyIMAPManager& Manager) {
    ASSERT_TRUE(
        QFile::copy(server->certificateFile(), Program.filePath(QStringLiteral("TrustedCABundle.pem"))));
    Manager.ProgramFolder = Program.path();
    Manager.UseSSL = true;
    Manager.IMAP4Server = QStringLiteral("127.0.0.1");
    Manager.IMAP4Port = server->imapsPort();
    Manager.EMailAdresse = kUser;
    Manager.EMailKonto = kUser;
    Manager.EMailPasswort = QStringLiteral("pfeil-geheim");
    Manager.TimeoutMs = 20000;
    ASSERT_TRUE(Manager.IsIdIMAP4Ready());
  }
  static QImage Glyph(int Index) { return ViewImageList->Bitmap(QSize(16, 16), Index); }

  static inline const QString kUser = QStringLiteral("pfeil@example.test");
  static testsupport::SuiteServer<testsupport::DovecotServer> server;
  QTemporaryDir Program;
  QString SavedImageFolder;
};

testsupport::SuiteServer<testsupport::DovecotServer> SideBarWithDovecot::server;

TEST_F(SideBarWithDovecot, TheArrowShowsWhetherTheImapLinkIsUp) {
  VELMORA_REQUIRE_PEER(server, "Dovecot (dovecot-imapd)");
  ASSERT_GE(viiArrow, 0);
  ASSERT_GE(viiArrowGreen, 0);
  ASSERT_NE(Glyph(viiArrow), Glyph(viiArrowGreen));
  TMailKonto* linked = AddIMAP("Firma");
  linked->SetIMAPServer("127.0.0.1");
  TMailKonto* idle = AddIMAP("Verein");
  TMailKonto* without = AddIMAP("Ohne");
  AddPop3("Privat");
  TIndyIMAPManager up;
  TIndyIMAPManager down;
  // The accounts must not free the test's managers.
  struct Detach {
    std::vector<TMailKonto*> Konten;
    ~Detach() {
      for (TMailKonto* k : Konten) k->IndyIMAPManager = nullptr;
    }
  } detach{{linked, idle}};
  Connect(up);
  ASSERT_TRUE(up.Connected());
  linked->IndyIMAPManager = &up;
  idle->IndyIMAPManager = &down;

  // The rebuild ends with the arrows' state.
  Form->UpdateMainBar();
  FmxImageWidget* arrow = ButtonOf(linked)->ArrowImage;
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(arrow->Bitmap(), Glyph(viiArrowGreen));
  EXPECT_EQ(arrow->Hint(), QStringLiteral("mit 127.0.0.1 verbunden"));
  EXPECT_TRUE(arrow->ShowHint());
  FmxImageWidget* idleArrow = ButtonOf(idle)->ArrowImage;
  ASSERT_NE(idleArrow, nullptr);
  EXPECT_EQ(idleArrow->Bitmap(), Glyph(viiArrow));
  EXPECT_EQ(idleArrow->Hint(), QString());
  EXPECT_FALSE(idleArrow->ShowHint());
  FmxImageWidget* plainArrow = ButtonOf(without)->ArrowImage;
  ASSERT_NE(plainArrow, nullptr);
  EXPECT_NE(plainArrow->Bitmap(), Glyph(viiArrowGreen));
  EXPECT_FALSE(plainArrow->ShowHint());

  // The link goes down: the next update shows it.
  up.DoDisconnect();
  ASSERT_FALSE(up.Connected());
  Form->UpdateIMAPConnectionState();
  EXPECT_EQ(arrow->Bitmap(), Glyph(viiArrow));
  EXPECT_EQ(arrow->Hint(), QString());
  EXPECT_FALSE(arrow->ShowHint());
}

// Releasing the splitter stores the bar's width.
TEST_F(SideBar, TheSplitterStoresTheWidth) {
  Options->SetFloatBarSplitterWidth(260);
  AddPop3("Privat");
  Form->UpdateMainBar();
  ASSERT_NE(Form->FloatBarSplitter, nullptr);
  EXPECT_FLOAT_EQ(Form->FloatBar->Rectangle->Width(), 260);
  EXPECT_EQ(Form->FloatBarSplitter->Align(), TAlignLayout::Left);
  Form->FloatBar->Rectangle->SetWidth(240);
  Form->FloatBarSplitter->OnMouseUp(Form->FloatBarSplitter, TMouseButton::mbLeft, {}, 0, 0);
  EXPECT_FLOAT_EQ(Options->FloatBarSplitterWidth(), 240);
  Options->SetFloatBarSplitterWidth(220);
}

}  // namespace
