// The main-bar layout of the FMX main form (offscreen, the design switch ShowFloatBar off): the
// main bar's buttons and their clicks, the tree of accounts and standard folders, what selecting,
// expanding and collapsing its nodes stores, and its context menu whose commands run as the side
// bar's do (200 ms after the click).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "Defines.h"
#include "DialogTypes.h"
#include "FMXForm.h"
#include "FmxTreeView.h"
#include "IMAPJobsUtils.h"
#include "InfoPanelsUtils.h"
#include "LangUtils.h"
#include "LocalFolderUtils.h"
#include "MailKontenTblUtils.h"
#include "MainBarUtils.h"
#include "MyEventHandlerUtils.h"
#include "NavigationTestSupport.h"
#include "TimerManagerUtils.h"
#include "ViewInterfaces.h"
#include "ViewMailPropsUtils.h"
#include "ViewStandIns.h"

namespace {

// The order is that of the tree, and it is compared as a list. Tests also use the positions: index
// 0 is the inbox, 2 the sent mails and 3 the deleted ones. The words are keys for LangText, which
// gives the text shown on the node.
const QStringList kStandard{"Posteingang", "Postausgang", "Gesendete",
                            "Gelöschte",   "Entwürfe",    "Junk-E-Mail"};

// Builds the form in the main-bar layout and turns what its commands trigger into lists of
// strings. The accounts, the jobs, the view state and the design switch are global, so they are
// set before the form exists and put back after it is gone.
class MainBarLayout : public ::testing::Test {
 public:
  void SetUp() override {
    // Loaded first, because the captions of the bar and the tree are looked up while they are
    // built, and the tests compare them with the same lookup.
    ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
    FSavedShowFloatBar = ShowFloatBar;
    // Switched before the form is made, so the form meets the main-bar layout from its first step.
    ShowFloatBar = false;
    MailKonten->Clear();
    IMAPJobs->Clear();
    // This state decides which node a fill of the tree selects. An ID left by an earlier test
    // would move the selection, so each test starts with none.
    ViewMailProps->SetSelectedNodeMailKontoID(QByteArray());
    ViewMailProps->SetSelectedNodeMailProperty(QByteArray());
    ViewMailProps->SetActiveLocalFolderID(QByteArray());
    Form = std::make_unique<TFireMonkeyForm>();
    Form->resize(1000, 700);
    Form->show();
    Form->Initialisize();
    // Set by hand after the initialisation. While it is false a click on the bar does nothing, and
    // the click tests would see no view change.
    Form->IsInitialisize = true;
    MyEventHandler->OnShutDown = [this](TSender) { Events << QStringLiteral("ShutDown"); };
    MyEventHandler->OnMailsAbrufen = [this](TSender) { Events << QStringLiteral("MailsAbrufen"); };
    // A missing folder is written as "-", so fetching a whole account reads "DownloadThisAccount
    // Privat -" and cannot be mistaken for a fetch of one folder.
    MyEventHandler->OnDownloadThisAccount = [this](TPersistent*, TMailKonto* K, TLocalFolder* F) {
      Events << QStringLiteral("DownloadThisAccount %1 %2")
                    .arg(QString::fromUtf8(K->DisplayString()), F ? F->Name() : QStringLiteral("-"));
    };
    MyEventHandler->OnSendLocalFoldersToService = [this](TMailKonto* K, TLocalFolders*) {
      Events << QStringLiteral("SendLocalFoldersToService ") + QString::fromUtf8(K->DisplayString());
    };
  }
  void TearDown() override {
    // The answerer and the four handlers hold this fixture, so they are taken off first. The form
    // follows, and the accounts come after it because the tree's nodes carry pointers to them.
    Fmx::setModalAnswerer(nullptr);
    MyEventHandler->OnShutDown = nullptr;
    MyEventHandler->OnMailsAbrufen = nullptr;
    MyEventHandler->OnDownloadThisAccount = nullptr;
    MyEventHandler->OnSendLocalFoldersToService = nullptr;
    Form.reset();
    MailKonten->Clear();
    IMAPJobs->Clear();
    ShowFloatBar = FSavedShowFloatBar;
    // Objects given to deleteLater() are deleted only when this event is delivered, and
    // processEvents() does not do that here. Sending it now keeps old widgets from reaching into
    // the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The account belongs to MailKonten and starts without folders of its own, so a test adds just
  // those it needs.
  static TMailKonto* AddPop3(const char* Name) {
    TMailKonto* konto = MailKonten->Add();
    konto->SetMailKontoTyp(MailKontoTypPop3);
    konto->SetDisplayName(Name);
    konto->SetPOP3Server("pop.example.de");
    return konto;
  }
  // First-level folders of that name (a POP3 account's own list).
  static TLocalFolder* AddFolder(TMailKonto* Konto, const char* Name) {
    TLocalFolder* folder = Konto->LocalFolders()->Add();
    folder->SetName(QString::fromUtf8(Name));
    return folder;
  }
  static TMailKonto* AddIMAP(const char* Name) {
    TMailKonto* konto = MailKonten->Add();
    konto->SetMailKontoTyp(MailKontoTypIMAP);
    konto->SetDisplayName(Name);
    konto->SetIMAPServer("imap.example.de");
    // Three folders marked as present on the server, in this order: index 0 is INBOX and index 1
    // is Archiv, which the rename test takes by its position.
    for (const char* box : {"INBOX", "Archiv", "Projekte"}) AddFolder(konto, box)->SetAufIMAPServer(true);
    return konto;
  }

  // Read from the form on each call, because a rebuild of the bar may put another tree in the
  // place of the old one.
  FmxTreeView* Tree() const { return Form->TreeView; }
  // The texts of a node's children.
  static QStringList Texts(FmxTreeViewNode* Node) {
    QStringList out;
    for (int i = 0; i < Node->NodeCount(); ++i) out << Node->Node(i)->Text();
    return out;
  }
  QStringList TopTexts() const {
    QStringList out;
    for (int i = 0; i < Tree()->NodeCount(); ++i) out << Tree()->Node(i)->Text();
    return out;
  }
  // The node at that path of texts from the first level.
  FmxTreeViewNode* NodeAt(const QStringList& Path) const {
    // Goes down one level per text and takes the first child whose shown text matches exactly.
    // {"Privat", "Posteingang", "Eins"} thus takes three rounds. A missing step or an empty path
    // gives null. The node is good until the tree is filled again, so tests look it up anew after
    // a change.
    FmxTreeViewNode* node = nullptr;
    for (const QString& text : Path) {
      FmxTreeViewNode* next = nullptr;
      // In the first round there is no node yet, so the tree itself supplies the children.
      const int count = node ? node->NodeCount() : Tree()->NodeCount();
      for (int i = 0; i < count && !next; ++i) {
        FmxTreeViewNode* candidate = node ? node->Node(i) : Tree()->Node(i);
        if (candidate->Text() == text) next = candidate;
      }
      if (!next) return nullptr;
      node = next;
    }
    return node;
  }
  static QStringList IDs(TMainButtons* List) {
    QStringList out;
    for (int i = 0; i < List->Count(); ++i) out << QString::fromUtf8(List->GetItem(i)->ID());
    return out;
  }
  TMainButton* Button(const char* ID) const {
    // The bar keeps two lists, the upper buttons and the ones at its lower edge. The upper one is
    // asked first, and an ID found in neither gives null.
    if (TMainButton* button = Form->MainBar->MainButtons->ButtonOfID(ID)) return button;
    return Form->MainBar->MainButtonsBottom->ButtonOfID(ID);
  }
  void Click(TMainButton* Button) {
    QTest::mouseClick(Button->Rectangle, Qt::LeftButton, {}, QPoint(20, 20));
  }
  // A right press on the node, as the user gives it.
  void RightClick(FmxTreeViewNode* Node) {
    // A failed ASSERT leaves this helper and not the test that called it, so the failure is
    // recorded and the test goes on with its next line.
    ASSERT_NE(Node, nullptr);
    // The rectangle of a node depends on the scroll position, so the node is brought into view
    // before its centre is taken.
    Tree()->scrollToItem(Node);
    const QRectF rect = Tree()->NodeRect(Node);
    // Calls the form's handler directly with the centre of the node. The way through the tree's
    // own mouse events has a test of its own at the end.
    Form->TreeViewMouseDown(Tree(), TMouseButton::mbRight, {}, float(rect.center().x()),
                            float(rect.center().y()));
  }
  QStringList Menu() const {
    QStringList out;
    // No popup gives an empty list, just as a popup without rows would, so the menu test also
    // checks the popup itself. A separator appears in the list as "-".
    if (!Form->PopupForm || !Form->ListPanelPopupForm) return out;
    TInfoItems* items = Form->ListPanelPopupForm->InfoItems;
    for (int i = 0; i < items->Count(); ++i) out << items->GetItem(i)->Caption;
    return out;
  }
  TInfoItem* MenuItem(const QString& Caption) const {
    // Needs an open menu, because the panel is used here without a check; Choose makes sure of the
    // popup before it calls this.
    TInfoItems* items = Form->ListPanelPopupForm->InfoItems;
    for (int i = 0; i < items->Count(); ++i)
      if (items->GetItem(i)->Caption == Caption) return items->GetItem(i);
    return nullptr;
  }
  // Clicks the menu row and fires the command's 200 ms timer.
  void Choose(FmxTreeViewNode* Node, const QString& Caption) {
    // Opens the menu, clicks the row and then runs the delayed command by hand, so its effects are
    // there when this returns. The command may refill the tree, so the node passed in should not
    // be used afterwards.
    RightClick(Node);
    ASSERT_NE(Form->PopupForm.data(), nullptr);
    TInfoItem* item = MenuItem(Caption);
    ASSERT_NE(item, nullptr) << Caption.toStdString() << " not in " << Menu().join(u'|').toStdString();
    item->OnClick(item);
    // The command's timer is picked out by its state and by its interval of 200 ms, because the
    // manager may hold others. The loop does not stop at a hit, so with several matches the last
    // one in the list is run.
    TTimeItem* pending = nullptr;
    for (int i = 0; i < TimerManager->TimeItems.Count(); ++i) {
      TTimeItem* t = TimerManager->TimeItems.GetItem(i);
      if (!t->Ready && !t->Cancelled() && t->Timer && t->Timer->isActive() && t->Timer->interval() == 200)
        pending = t;
    }
    ASSERT_NE(pending, nullptr);
    // Runs the timer's action at once instead of waiting for it.
    TimerManager->OwnOnTimer(pending);
  }
  void Answer(bool Yes, const QString& Input = QString()) {
    // The answer stays in force for later dialogs until another one is set or TearDown removes it.
    // Both values are captured by copy because the dialog appears after this function has
    // returned.
    Fmx::setModalAnswerer([this, Yes, Input](FmxModalDialog& D) {
      Dialogs << D.DialogText();
      if (D.DialogEdit()) {
        // Selects the text already in the field, so typing replaces it. Without this a name typed
        // over "Eins" would be joined to the old one.
        QTest::keyClick(D.DialogEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(D.DialogEdit(), Input);
        // A dialog with an input field is confirmed with its first button whatever Yes says;
        // refusing is supported for plain questions only.
        QTest::mouseClick(D.DialogButtons().at(0), Qt::LeftButton);
      } else {
        // The first button means yes and the last one no: with two buttons that is index 0 or 1.
        QTest::mouseClick(D.DialogButtons().at(Yes ? 0 : D.DialogButtons().size() - 1), Qt::LeftButton);
      }
    });
  }
  // The form logs its own calls. The number includes the fills made while a test sets up, so tests
  // compare it with an earlier reading.
  int TreeFills() const { return int(Form->Calls().count(QStringLiteral("UpdateTreeView"))); }

  std::unique_ptr<TFireMonkeyForm> Form;
  QStringList Events;
  QStringList Dialogs;
  // Starts as true for the case that SetUp stops at the language file before it has saved the
  // switch: TearDown still runs then and writes this value back.
  bool FSavedShowFloatBar = true;
};

TEST_F(MainBarLayout, TheBarHoldsTheViewsAndTheHeaderHoldsTheTree) {
  AddPop3("Privat");
  Form->UpdateMainBar();
  // The two layouts exclude each other here: with the switch off there is a main bar and no side
  // bar.
  EXPECT_EQ(Form->FloatBar, nullptr);
  ASSERT_NE(Form->MainBar, nullptr);
  TMainBar* bar = Form->MainBar;
  EXPECT_EQ(bar->Rectangle->parentWidget(), Form->BaseRectangle()->Widget());
  EXPECT_EQ(bar->Width, 200);
  EXPECT_EQ(bar->Color, MainBarColor);
  EXPECT_EQ(bar->ButtonColor, MainBarButtonColor);
  EXPECT_EQ(bar->MouseOverColor, MainBarOverColor);
  EXPECT_EQ(bar->LineColor, MainBarLineColor);
  EXPECT_EQ(bar->FontName, MainBarFontName);
  EXPECT_EQ(bar->FontSize, MainBarFontSize);
  EXPECT_EQ(bar->FontColor, MainBarFontColor);

  TMainButton* header = bar->HeaderMainButton.get();
  EXPECT_EQ(header->Caption, QStringLiteral("Velmora\r\nMail"));
  EXPECT_EQ(header->ID(), QByteArray("Mails"));
  EXPECT_EQ(header->Height, 700);
  EXPECT_EQ(header->VertAlign, TTextAlign::Leading);
  EXPECT_DOUBLE_EQ(header->YOffset, 10.0);
  EXPECT_TRUE(header->Active);
  // The two buttons of the maker's mode are missing, because the test runs without the modes
  // switched on.
  EXPECT_EQ(IDs(bar->MainButtons), (QStringList{"Kontakte", "Kalender", "Einstellungen"}));
  EXPECT_EQ(bar->MainButtons->GetItem(1)->Caption, LangText(QStringLiteral("Kalender")));
  EXPECT_EQ(IDs(bar->MainButtonsBottom), (QStringList{"Beenden"}));
  // The bottom button sits at the bar's lower edge.
  EXPECT_FLOAT_EQ(Button("Beenden")->Rectangle->Y() + 50, bar->Rectangle->Height());

  // The tree sits inside the header button and leaves its top 60 pixels free. That strip is where
  // a click still reaches the header, and another test presses there at a height of 20.
  ASSERT_NE(Form->TreeViewParent, nullptr);
  EXPECT_EQ(Form->TreeViewParent->Widget()->parentWidget(), header->Rectangle.data());
  EXPECT_EQ(Form->TreeViewParent->Align(), TAlignLayout::Client);
  EXPECT_EQ(Form->TreeViewParent->Margins(), (TBounds{0, 60, 0, 0}));
  // The bar is 200 wide and the header 700 high; the upper margin of 60 leaves 640 for the tree.
  EXPECT_EQ(Form->TreeViewParent->BoundsRect(), QRectF(0, 60, 200, 640));
  ASSERT_NE(Tree(), nullptr);
  EXPECT_EQ(Tree()->Align(), TAlignLayout::Client);
  EXPECT_EQ(Tree()->Margins(), (TBounds{10, 0, 0, 0}));
  EXPECT_FALSE(Tree()->VerticalScrollBarVisible());
  EXPECT_EQ(Tree()->FillColor(), MainBarButtonColor);
  EXPECT_EQ(Tree()->SelectedFillColor(), MainBarOverColor);
  EXPECT_EQ(Tree()->NodeFontColor(), TreeFontColor);
  EXPECT_EQ(Tree()->ColumnHeaderFontColor(), GrayTextColor);
  EXPECT_EQ(Tree()->NodeFont().family(), QStringLiteral("Calibri"));
  EXPECT_EQ(Tree()->NodeFont().pixelSize(), 16);
  EXPECT_EQ(Tree()->ColumnHeaderFont().pixelSize(), 16);
  EXPECT_EQ(Tree()->ColumnCount(), 1);
  EXPECT_EQ(Tree()->ColumnHeader(0), LangText(QStringLiteral("Meine E-Mail-Konten")));
  // The tree is filled with the bar.
  EXPECT_EQ(TopTexts(), (QStringList{"Privat"}));

  // A rebuild empties and refills the lists and keeps the one bar.
  Form->UpdateMainBar();
  // The same object as before, with the three buttons listed once: a rebuild that added without
  // emptying would give six.
  EXPECT_EQ(Form->MainBar, bar);
  EXPECT_EQ(IDs(bar->MainButtons), (QStringList{"Kontakte", "Kalender", "Einstellungen"}));
  // A tree replaced by the rebuild would remain a child of the form until its deferred deletion,
  // so that is carried out before the trees are counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Form->findChildren<FmxTreeView*>().size(), 1);
  EXPECT_EQ(TopTexts(), (QStringList{"Privat"}));
  // Resizing the form lays the bar out again.
  Form->resize(1000, 600);
  // The new height reaches the form as an event, so events are processed before the lower button
  // is measured again.
  QCoreApplication::processEvents();
  EXPECT_FLOAT_EQ(Button("Beenden")->Rectangle->Y() + 50, bar->Rectangle->Height());
}

TEST_F(MainBarLayout, TheTreeShowsTheGroupForSeveralAccountsAndEachAccountsStandardFolders) {
  TMailKonto* privat = AddPop3("Privat");
  TLocalFolder* hidden = AddFolder(privat, "Versteckt");
  // Set to be not shown, and still expected in the tree, which lists the account's folders without
  // regard to this mark.
  hidden->SetAnzeigen(false);
  TLocalFolder* rechnungen = AddFolder(privat, "Rechnungen");
  // A folder one level deeper, there to show that the tree leaves it out: the node of "Rechnungen"
  // has no children.
  rechnungen->LocalFolders()->Add()->SetName(QStringLiteral("Tief"));
  // The stored mark decides how the account's node appears after a fill. The other account is left
  // at its default and comes out collapsed.
  privat->SetTreeViewExpanded(true);
  TMailKonto* firma = AddIMAP("Firma");
  Form->UpdateMainBar();

  EXPECT_EQ(TopTexts(), (QStringList{LangText(QStringLiteral("Alle Konten")), "Privat", "Firma"}));
  FmxTreeViewNode* group = Tree()->Node(0);
  // No account stands behind the group or the folders below it, and a null DataObject is how a
  // node says so.
  EXPECT_EQ(group->DataObject, nullptr);
  EXPECT_TRUE(group->Expanded());
  QStringList translated;
  for (const QString& id : kStandard) translated << LangText(id);
  EXPECT_EQ(Texts(group), translated);
  EXPECT_EQ(group->Node(2)->DataObject, nullptr);

  FmxTreeViewNode* privatNode = Tree()->Node(1);
  EXPECT_EQ(privatNode->DataObject, privat);
  EXPECT_TRUE(privatNode->Expanded());
  EXPECT_EQ(Texts(privatNode), translated);
  // Every folder of the account's own list, shown or not, first level only.
  EXPECT_EQ(Texts(privatNode->Node(0)), (QStringList{"Versteckt", "Rechnungen"}));
  // The node of a folder carries the account and not the folder. Code that casts DataObject to a
  // folder here would read the wrong type.
  EXPECT_EQ(privatNode->Node(0)->Node(1)->DataObject, privat);
  EXPECT_EQ(privatNode->Node(0)->Node(1)->NodeCount(), 0);
  EXPECT_EQ(privatNode->Node(3)->DataObject, privat);
  FmxTreeViewNode* firmaNode = Tree()->Node(2);
  EXPECT_FALSE(firmaNode->Expanded());
  EXPECT_EQ(Texts(firmaNode->Node(0)), (QStringList{"INBOX", "Archiv", "Projekte"}));

  // No account named: the group's inbox is selected.
  EXPECT_EQ(Tree()->SelectedNode(), group->Node(0));
  // The state holds the text shown on the node in UTF-8, so it follows the language that was
  // loaded.
  EXPECT_EQ(ViewMailProps->SelectedNodeMailProperty(), LangText(QStringLiteral("Posteingang")).toUtf8());
  // An account named: its inbox.
  ViewMailProps->SetSelectedNodeMailKontoID(firma->ID());
  // The state is read during the fill, so naming an account moves the selection as soon as the
  // tree is filled again.
  Form->UpdateTreeView();
  EXPECT_EQ(Tree()->SelectedNode(), NodeAt({"Firma", "Posteingang"}));
}

TEST_F(MainBarLayout, OneAccountGivesNoGroupAndItsInboxIsSelectedWhenTheStateNamesIt) {
  TMailKonto* privat = AddPop3("Privat");
  // The named account selects its inbox. An unknown ID and an empty one select nothing, and since
  // a single account has no group, there is no other inbox to fall back on.
  struct Case {
    const char* name;
    QByteArray named;
    bool selected;
  };
  for (const Case& c : {Case{"named", privat->ID(), true}, Case{"other", QByteArray("XYZ"), false},
                        Case{"none", QByteArray(), false}}) {
    SCOPED_TRACE(c.name);
    ViewMailProps->SetSelectedNodeMailKontoID(c.named);
    // A marker: it turns into "Posteingang" when the fill selects the inbox and stays as it is
    // when nothing is selected.
    ViewMailProps->SetSelectedNodeMailProperty(QByteArray("Gesendete"));
    Form->UpdateMainBar();
    EXPECT_EQ(TopTexts(), (QStringList{"Privat"}));
    EXPECT_EQ(Tree()->SelectedNode(), c.selected ? NodeAt({"Privat", "Posteingang"}) : nullptr);
    EXPECT_EQ(ViewMailProps->SelectedNodeMailProperty(),
              c.selected ? QByteArray("Posteingang") : QByteArray("Gesendete"));
  }
  // Selecting by the fill switched no view.
  EXPECT_EQ(ViewMails, nullptr);
}

TEST_F(MainBarLayout, SelectingANodeUpdatesTheMailViewsState) {
  TMailKonto* privat = AddPop3("Privat");
  TLocalFolder* rechnungen = AddFolder(privat, "Rechnungen");
  AddPop3("Verein");
  Form->UpdateMainBar();
  // A marker again: a node that is no folder has to empty this value, and without it the test
  // could not see whether that happened.
  ViewMailProps->SetActiveLocalFolderID(QByteArray("alt"));
  struct Case {
    QStringList path;
    QByteArray konto;
    QByteArray property;
    QByteArray folder;
  };
  const QByteArray inbox = LangText(QStringLiteral("Posteingang")).toUtf8();
  // A folder below the inbox stores the inbox's text as the property and its own ID as the folder.
  // A standard folder stores its own text and no folder, the account node its name, and a node of
  // the group leaves the account empty.
  for (const Case& c : {Case{{"Privat", "Posteingang", "Rechnungen"}, privat->ID(), inbox, rechnungen->ID()},
                        Case{{"Privat", "Gesendete"}, privat->ID(), "Gesendete", QByteArray()},
                        Case{{"Privat"}, privat->ID(), "Privat", QByteArray()},
                        Case{{"Alle Konten", "Entwürfe"}, QByteArray(), "Entwürfe", QByteArray()}}) {
    SCOPED_TRACE(c.path.join(u'/').toStdString());
    FmxTreeViewNode* node = NodeAt(c.path);
    ASSERT_NE(node, nullptr);
    Form->TreeViewAfterSelectNode(Tree(), node);
    EXPECT_EQ(ViewMailProps->SelectedNodeMailKontoID(), c.konto);
    EXPECT_EQ(ViewMailProps->SelectedNodeMailProperty(), c.property);
    EXPECT_EQ(ViewMailProps->ActiveLocalFolderID(), c.folder);
  }
  // The first selection opened the mail view and selected the header; later ones ask the live
  // view to refresh.
  ASSERT_NE(ViewMails, nullptr);
  EXPECT_EQ(CurrentViewName, QStringLiteral("E-Mails"));
  EXPECT_TRUE(Form->MainBar->HeaderMainButton->Active);
  auto* standIn = dynamic_cast<TViewMailsStandIn*>(ViewMails);
  ASSERT_NE(standIn, nullptr);
  // Four nodes were selected: the first opened the view, and the other three asked it to refresh.
  // Selecting nothing, as in the next call, adds no request.
  EXPECT_EQ(standIn->Calls().count(QStringLiteral("RefreshLater")), 3);
  Form->TreeViewAfterSelectNode(Tree(), nullptr);
  EXPECT_EQ(standIn->Calls().count(QStringLiteral("RefreshLater")), 3);

  // An account deleted before the tree was refilled: its nodes no longer reach it.
  FmxTreeViewNode* stale = NodeAt({"Verein", "Gesendete"});
  ASSERT_NE(stale, nullptr);
  // Index 1 is the second account. The tree is not filled again, so the node taken above still
  // carries the pointer it was given while the account existed.
  MailKonten->Delete(1);
  // The account must come out empty and not be read through the old pointer. The property still
  // comes from the text of the node, which is intact.
  Form->TreeViewAfterSelectNode(Tree(), stale);
  EXPECT_EQ(ViewMailProps->SelectedNodeMailKontoID(), QByteArray());
  EXPECT_EQ(ViewMailProps->SelectedNodeMailProperty(), QByteArray("Gesendete"));
  // There is nothing to compare here: the call has to come back without touching the removed
  // account.
  Form->TreeViewAfterCollapseNode(Tree(), stale);
}

TEST_F(MainBarLayout, CollapsingAnAccountsInboxStoresTheAccountAsCollapsed) {
  TMailKonto* privat = AddPop3("Privat");
  AddFolder(privat, "Rechnungen");
  privat->SetTreeViewExpanded(true);
  Form->UpdateMainBar();
  FmxTreeViewNode* inbox = NodeAt({"Privat", "Posteingang"});
  ASSERT_NE(inbox, nullptr);
  // Through the keys, as the user does: open the inbox, then close it.
  Tree()->SelectNode(inbox);
  Tree()->setFocus();
  // In a Qt tree the right arrow key opens the current node and the left one closes it, so the
  // node has to be selected first.
  QTest::keyClick(Tree(), Qt::Key_Right);
  ASSERT_TRUE(inbox->Expanded());
  EXPECT_TRUE(privat->TreeViewExpanded());
  QTest::keyClick(Tree(), Qt::Key_Left);
  EXPECT_FALSE(inbox->Expanded());
  // The mark belongs to the account although the node that was closed is its inbox, so after the
  // next fill the account node will be collapsed.
  EXPECT_FALSE(privat->TreeViewExpanded());
  // Expanding the account node stores it as expanded; the group has no account.
  Form->TreeViewAfterExpandNode(Tree(), NodeAt({"Privat"}));
  EXPECT_TRUE(privat->TreeViewExpanded());
  // Refilling the tree by code stores nothing.
  privat->SetTreeViewExpanded(false);
  // A fill sets the nodes' state from the stored mark. If doing so counted as the user's action,
  // the mark could change; it has to stay false, and the node follows it.
  Form->UpdateTreeView();
  EXPECT_FALSE(privat->TreeViewExpanded());
  EXPECT_FALSE(NodeAt({"Privat"})->Expanded());
}

TEST_F(MainBarLayout, TheContextMenusOfTheNodes) {
  TMailKonto* privat = AddPop3("Privat");
  AddFolder(privat, "Eins");
  AddFolder(privat, "Zwei");
  AddFolder(privat, "Drei");
  AddPop3("Verein");
  Form->UpdateMainBar();
  const auto t = [](const char* Word) { return LangText(QString::fromUtf8(Word)); };
  // The expected rows come in their order in the menu. An entry at the top of its list has no row
  // for moving up and one at the bottom none for moving down: of the three folders only "Zwei" has
  // both.
  struct Case {
    QStringList path;
    QStringList menu;
  };
  for (const Case& c :
       {Case{{"Privat"}, {t("Abrufen"), "-", t("Nach unten verschieben")}},
        Case{{"Verein"}, {t("Abrufen"), "-", t("Nach oben verschieben")}},
        Case{{"Privat", "Posteingang"},
             {t("Abrufen"), "-", t("Neuer Ordner"), t("E-Mails beim Provider löschen")}},
        Case{{"Privat", "Posteingang", "Eins"},
             {t("Ordner umbenennen"), t("Ordner löschen"), t("Nach unten verschieben")}},
        Case{{"Privat", "Posteingang", "Zwei"},
             {t("Ordner umbenennen"), t("Ordner löschen"), t("Nach oben verschieben"),
              t("Nach unten verschieben")}},
        Case{{"Privat", "Gesendete"}, {t("Neuer Ordner")}},
        Case{{"Privat", "Gelöschte"}, {t("Alle E-Mails löschen"), t("Neuer Ordner")}},
        Case{{"Privat", "Postausgang"}, {}}, Case{{"Alle Konten"}, {t("Abrufen")}},
        Case{{"Alle Konten", "Posteingang"}, {t("Abrufen")}}, Case{{"Alle Konten", "Gesendete"}, {}}}) {
    SCOPED_TRACE(c.path.join(u'/').toStdString());
    // Each pass starts without a popup, because a pass that opened one closes it again. A node
    // without commands can therefore be recognised by the popup still being null.
    RightClick(NodeAt(c.path));
    EXPECT_EQ(Menu(), c.menu);
    // The node pressed on is now the selected one.
    EXPECT_EQ(Tree()->SelectedNode(), NodeAt(c.path));
    if (!c.menu.isEmpty()) {
      ASSERT_NE(Form->PopupForm.data(), nullptr);
      // The popup is as high as its rows plus 9 pixels, cut to whole pixels, so a row that was
      // dropped must not be counted in the height.
      EXPECT_EQ(Form->PopupForm->height(), int(Form->ListPanelPopupForm->ItemsHeight() + 9));
      // The dropped trailing separator leaves nothing behind that covers the first row.
      EXPECT_EQ(MenuRowsStandAlone(Form->ListPanelPopupForm).toStdString(), "");
      Form->PopupForm->close();
    } else {
      EXPECT_EQ(Form->PopupForm.data(), nullptr);
    }
  }
  // A folder row carries the account and the folder; an account row the account only.
  RightClick(NodeAt({"Privat", "Posteingang", "Zwei"}));
  TInfoItem* rename = MenuItem(t("Ordner umbenennen"));
  ASSERT_NE(rename, nullptr);
  // The command is kept as the untranslated word, while the caption is translated. Changing the
  // language therefore does not change which command runs.
  EXPECT_EQ(rename->TagString2, QStringLiteral("Ordner umbenennen"));
  // Account and folder travel as IDs and not as pointers. The command runs 200 ms after the click,
  // and an ID can be held that long without regard to what happens to the object.
  EXPECT_EQ(rename->TagString.toLatin1(), privat->ID());
  EXPECT_EQ(rename->TagString3.toLatin1(), privat->LocalFolders()->GetItem(1)->ID());
  Form->PopupForm->close();
}

TEST_F(MainBarLayout, RenamingAFolderFromTheTreesMenu) {
  TMailKonto* privat = AddPop3("Privat");
  TLocalFolder* eins = AddFolder(privat, "Eins");
  TMailKonto* firma = AddIMAP("Firma");
  // The second of the three folders AddIMAP creates, after INBOX.
  TLocalFolder* archiv = firma->LocalFolders()->GetItem(1);
  Form->UpdateMainBar();

  // POP3: the folder takes the name at once, and the rebuilt tree shows it.
  Answer(true, QStringLiteral("Rechnungen"));
  // The whole path in one call: menu, dialog, typed name and command. The typed text replaces the
  // old name, and the change goes to the service without an IMAP job.
  Choose(NodeAt({"Privat", "Posteingang", "Eins"}), LangText(QStringLiteral("Ordner umbenennen")));
  EXPECT_EQ(Dialogs, (QStringList{LangText(QStringLiteral("Name des Ordners"))}));
  EXPECT_EQ(eins->Name(), QStringLiteral("Rechnungen"));
  EXPECT_EQ(IMAPJobs->Count(), 0);
  EXPECT_NE(NodeAt({"Privat", "Posteingang", "Rechnungen"}), nullptr);
  EXPECT_TRUE(Events.contains(QStringLiteral("SendLocalFoldersToService Privat")));

  // IMAP: a job renames the mailbox; the folder keeps its name until the job has run.
  Answer(true, QStringLiteral("Ablage"));
  Choose(NodeAt({"Firma", "Posteingang", "Archiv"}), LangText(QStringLiteral("Ordner umbenennen")));
  // Two names exist side by side in the meantime: the folder keeps the old one, and RenameName
  // holds the new one. The tree shows the old name as well.
  EXPECT_EQ(archiv->Name(), QStringLiteral("Archiv"));
  EXPECT_EQ(archiv->RenameName(), QStringLiteral("Ablage"));
  ASSERT_EQ(IMAPJobs->Count(), 1);
  const TIMAPJob* job = IMAPJobs->GetItem(0);
  EXPECT_EQ(job->IMAPJobType, IMAPJobTypeRenameMailBox);
  EXPECT_EQ(job->MailKontoID, firma->ID());
  // The job names the mailbox by its present name and gives the new one as the target; with the
  // two swapped it would look for a mailbox that does not exist yet.
  EXPECT_EQ(job->MailBox, QStringLiteral("Archiv"));
  EXPECT_EQ(job->TargetMailBox, QStringLiteral("Ablage"));
  EXPECT_TRUE(job->EventAfterJob);
  EXPECT_NE(NodeAt({"Firma", "Posteingang", "Archiv"}), nullptr);
}

TEST_F(MainBarLayout, NewFolderAndFetchingFromTheTree) {
  TMailKonto* privat = AddPop3("Privat");
  AddPop3("Verein");
  Form->UpdateMainBar();
  Answer(true, QStringLiteral("Neu"));
  // The command is chosen on the sent mails, yet the folder appears below the inbox, because the
  // tree shows the account's own list there.
  Choose(NodeAt({"Privat", "Gesendete"}), LangText(QStringLiteral("Neuer Ordner")));
  // In the account's own list, as from an account button.
  ASSERT_EQ(privat->LocalFolders()->Count(), 1);
  EXPECT_EQ(privat->LocalFolders()->GetItem(0)->Name(), QStringLiteral("Neu"));
  EXPECT_EQ(privat->LocalFolders()->GetItem(0)->ImageIndex(), viiFolder);
  EXPECT_NE(NodeAt({"Privat", "Posteingang", "Neu"}), nullptr);

  // Creating the folder may already have sent its own events. Emptying the list leaves those of
  // the three commands that follow, one event each and in the order of the calls.
  Events.clear();
  Choose(NodeAt({"Alle Konten"}), LangText(QStringLiteral("Abrufen")));
  Choose(NodeAt({"Privat", "Posteingang"}), LangText(QStringLiteral("Abrufen")));
  // The answer given at the start is still in force, so a question on the way would be confirmed
  // with the first button.
  Choose(NodeAt({"Privat", "Posteingang", "Neu"}), LangText(QStringLiteral("Ordner löschen")));
  EXPECT_EQ(Events, (QStringList{"MailsAbrufen", "DownloadThisAccount Privat -",
                                 "SendLocalFoldersToService Privat"}));
  EXPECT_EQ(privat->LocalFolders()->Count(), 0);
  EXPECT_EQ(NodeAt({"Privat", "Posteingang", "Neu"}), nullptr);
}

TEST_F(MainBarLayout, MainBarClicksSwitchViewsSelectTheButtonAndEndTheProgramOnYes) {
  AddFolder(AddPop3("Privat"), "Eins");
  Form->UpdateMainBar();
  TMainBar* bar = Form->MainBar;
  Click(Button("Kalender"));
  EXPECT_EQ(CurrentViewName, QStringLiteral("Kalender"));
  EXPECT_NE(ViewKalender, nullptr);
  EXPECT_TRUE(Button("Kalender")->Active);
  EXPECT_FALSE(bar->HeaderMainButton->Active);
  // The header's top (above the tree) is its button.
  QTest::mouseClick(bar->HeaderMainButton->Rectangle, Qt::LeftButton, {}, QPoint(100, 20));
  EXPECT_EQ(CurrentViewName, QStringLiteral("E-Mails"));
  EXPECT_TRUE(bar->HeaderMainButton->Active);
  EXPECT_FALSE(Button("Kalender")->Active);

  // Switching by code has to move the mark of the active button too, as a click does.
  Form->SwitchToViewEx(QStringLiteral("Kontakte"));
  EXPECT_EQ(CurrentViewName, QStringLiteral("Kontakte"));
  EXPECT_TRUE(Button("Kontakte")->Active);
  Form->MainDartOnExecute(bar, bar->MainDart.get());
  EXPECT_EQ(CurrentViewName, QStringLiteral("E-Mails"));
  // Without a side bar the first view finds no button and opens the mail view.
  Form->SwitchToView(QStringLiteral("Kalender"));
  // Names a folder that exists, so the first view has something to look for. The search still
  // finds no button, since this layout has no side bar, and the mail view opens.
  ViewMailProps->SetActiveLocalFolderID(MailKonten->GetItem(0)->LocalFolders()->GetItem(0)->ID());
  Form->SwitchToFirstView();
  EXPECT_EQ(CurrentViewName, QStringLiteral("E-Mails"));
  // The side bar's marks have no button to mark.
  EXPECT_EQ(Form->FloatButtonOfLocalFolderID(ViewMailProps->ActiveLocalFolderID()), nullptr);

  Answer(false);
  Click(Button("Beenden"));
  // Asked and refused, so nothing was ended. The empty list also shows that none of the view
  // changes before it set off a command.
  EXPECT_TRUE(Events.isEmpty());
  Answer(true);
  Click(Button("Beenden"));
  EXPECT_EQ(Events, (QStringList{"ShutDown"}));
  EXPECT_EQ(Dialogs, (QStringList{"Programm beenden?", "Programm beenden?"}));

  // Before the initialisation the bar's clicks do nothing.
  Form->IsInitialisize = false;
  // The click arrives, but with the flag off it is ignored and the mail view stays.
  Click(Button("Kalender"));
  EXPECT_EQ(CurrentViewName, QStringLiteral("E-Mails"));
}

TEST_F(MainBarLayout, LeavingTheSettingsThroughAMainBarButtonRefillsTheTree) {
  AddPop3("Privat");
  Form->UpdateMainBar();
  Click(Button("Einstellungen"));
  ASSERT_NE(ViewEinstellungen, nullptr);
  // The number of fills so far; the checks below look at the change from here.
  const int fills = TreeFills();
  // The account comes while the settings show.
  AddPop3("Verein");
  // Pressing the button of the view that is already open is not leaving it, so the tree keeps
  // showing the old accounts.
  Click(Button("Einstellungen"));
  EXPECT_EQ(TreeFills(), fills);
  EXPECT_EQ(TopTexts(), (QStringList{"Privat"}));
  // Leaving the settings fills the tree once more. With two accounts it now also gets the group
  // node.
  Click(Button("Kontakte"));
  EXPECT_EQ(TreeFills(), fills + 1);
  EXPECT_EQ(TopTexts(), (QStringList{LangText(QStringLiteral("Alle Konten")), "Privat", "Verein"}));
  EXPECT_EQ(CurrentViewName, QStringLiteral("Kontakte"));
  // From another view a click refills nothing.
  Click(Button("Kalender"));
  // The views changed again, but not from the settings, so the number stays where it was.
  EXPECT_EQ(TreeFills(), fills + 1);
}

// The program's modes: "Protokoll" and "Dienst" join the view buttons only on the maker's
// machine outside presentation mode, and open their views; presentation mode shows sample names
// on the first three account nodes, which keep their accounts and their menus.
TEST_F(MainBarLayout, TheModesDecideTheMakersButtonsAndTheAccountNames) {
  TMailKonto* privat = AddPop3("Privat");
  AddPop3("Verein");
  AddIMAP("Firma");
  // A fourth account, because sample names exist for the first three positions; this one has to
  // keep its own name in each of the cases.
  AddPop3("Kegelclub");
  const QStringList plain{"Kontakte", "Kalender", "Einstellungen"};
  const QStringList own{"Privat", "Verein", "Firma", "Kegelclub"};
  const QStringList samples{"Max Mustermann", "Erika Musterfrau", "Beispiel GmbH", "Kegelclub"};
  struct Case {
    const char* name;
    bool maker;
    bool presentation;
    QStringList buttons;
    QStringList accounts;
  };
  // The last case decides between the modes: with both on, the presentation wins, which hides the
  // two buttons and shows the sample names.
  for (const Case& c : {Case{"plain", false, false, plain, own},
                        Case{"maker", true, false, plain + QStringList{"Protokoll", "Dienst"}, own},
                        Case{"presentation", false, true, plain, samples},
                        Case{"maker in presentation", true, true, plain, samples}}) {
    SCOPED_TRACE(c.name);
    // Lives for one pass of the loop and has to be there before the rebuild, since the buttons and
    // the names are chosen while the bar is built.
    ScopedModes modes(c.maker, c.presentation);
    Form->UpdateMainBar();
    TMainBar* bar = Form->MainBar;
    EXPECT_EQ(IDs(bar->MainButtons), c.buttons);
    EXPECT_EQ(IDs(bar->MainButtonsBottom), (QStringList{"Beenden"}));
    for (int i = 0; i < bar->MainButtons->Count(); ++i) {
      TMainButton* button = bar->MainButtons->GetItem(i);
      EXPECT_EQ(button->Caption, LangText(QString::fromUtf8(button->ID())));
      // Each button has its controls and its place below the one before it.
      ASSERT_NE(button->Rectangle, nullptr);
      if (i > 0) {
        EXPECT_GT(button->Rectangle->Y(), bar->MainButtons->GetItem(i - 1)->Rectangle->Y());
      }
    }
    for (const char* view : {"Protokoll", "Dienst"}) {
      TMainButton* button = bar->MainButtons->ButtonOfID(view);
      // In three of the four cases these buttons do not exist. Whether they should was already
      // checked against the expected list, so a missing one is simply passed over.
      if (!button) continue;
      Click(button);
      EXPECT_EQ(CurrentViewName, QString::fromUtf8(view));
      EXPECT_TRUE(button->Active);
    }

    // The first node is the group of all accounts, so the names of the accounts start at index 1.
    EXPECT_EQ(TopTexts().mid(1), c.accounts);
    FmxTreeViewNode* first = Tree()->Node(1);
    // The sample name is just the text of the node; the account behind it is still the real one,
    // and the menu keeps working on it.
    EXPECT_EQ(first->DataObject, privat);
    RightClick(first);
    EXPECT_EQ(Menu(), (QStringList{LangText(QStringLiteral("Abrufen")), "-",
                                   LangText(QStringLiteral("Nach unten verschieben"))}));
    // Closed before the next pass, which rebuilds the bar and the tree below the menu.
    if (Form->PopupForm) Form->PopupForm->close();
  }
}

// The user's right press reaches the menu through the tree's own mouse events.
TEST_F(MainBarLayout, ARightClickOnANodeOpensItsMenuAndTheReleaseKeepsItOpen) {
  AddFolder(AddPop3("Privat"), "Eins");
  Form->UpdateMainBar();
  FmxTreeViewNode* node = NodeAt({"Privat"});
  ASSERT_NE(node, nullptr);
  // This rectangle is measured in the viewport, so the events must be sent there and not to the
  // tree widget around it.
  const QPoint at = Tree()->visualItemRect(node).center();
  // Press and release are sent apart, because the menu opens on the press and the release arrives
  // when it is already there.
  QTest::mousePress(Tree()->viewport(), Qt::RightButton, {}, at);
  ASSERT_NE(Form->PopupForm.data(), nullptr);
  // With a single account there is nowhere to move it, and the separator that would come before
  // those rows is gone as well.
  EXPECT_EQ(Menu(), (QStringList{LangText(QStringLiteral("Abrufen"))}));
  EXPECT_EQ(Tree()->SelectedNode(), node);
  QTest::mouseRelease(Tree()->viewport(), Qt::RightButton, {}, at);
  // Gives a closing that the release might have queued the chance to happen before the popup is
  // checked.
  QCoreApplication::processEvents();
  EXPECT_NE(Form->PopupForm.data(), nullptr);
  EXPECT_EQ(Tree()->SelectedNode(), node);
  Form->PopupForm->close();
}

}  // namespace
