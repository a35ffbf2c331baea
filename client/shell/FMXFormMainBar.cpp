// The main-bar layout of the FMX main form: the dark main bar with the view buttons, whose tall
// header button holds the tree of the accounts and their standard folders. The form builds it in
// place of the side bar when the design switch ShowFloatBar is off; the folder commands of the
// tree's context menu are those of the side bar.
#include <exception>

#include "ApplicationUtils.h"
#include "Defines.h"
#include "FMXForm.h"
#include "FMXFormHelpers.h"
#include "FmxTreeView.h"
#include "HCControlsUtils.h"
#include "InfoPanelsUtils.h"
#include "LangUtils.h"
#include "LocalFolderUtils.h"
#include "LoggerUtils.h"
#include "MailKontenTblUtils.h"
#include "MainBarUtils.h"
#include "MyControlsUtils.h"
#include "MyEventHandlerUtils.h"
#include "ViewInterfaces.h"
#include "ViewMailPropsUtils.h"
#include "YesNoFrm.h"

namespace {

constexpr int kYes = 6;
constexpr int kMainBarWidth = 200;

// The standard folders below every account and below the group of all accounts.
const char* const kNodeOrder[] = {"Posteingang", "Postausgang", "Gesendete",
                                  "Gelöschte",   "Entwürfe",    "Junk-E-Mail"};

using fmxform::ExceptionText;
using fmxform::SameText;

QString Translated(const char* Word) {
  return LangText(QString::fromUtf8(Word));
}

// The node's account while the account table still holds it: a node filled before an account
// was deleted must not reach the freed record.
TMailKonto* AccountOf(const FmxTreeViewNode* Node) {
  if (!Node || !Node->DataObject || !MailKonten) return nullptr;
  for (int i = 0; i < MailKonten->Count(); ++i)
    if (static_cast<TObject*>(MailKonten->GetItem(i)) == Node->DataObject) return MailKonten->GetItem(i);
  return nullptr;
}

// The account's own folder (first level) of that name.
TLocalFolder* FirstLevelFolder(TMailKonto* Konto, const QString& Name) {
  TLocalFolders* folders = Konto ? Konto->LocalFolders() : nullptr;
  if (!folders) return nullptr;
  for (int i = 0; i < folders->Count(); ++i)
    if (folders->GetItem(i)->Name() == Name) return folders->GetItem(i);
  return nullptr;
}

}  // namespace

// Building.

void TFireMonkeyForm::CreateMainBar() {
  if (MainBar) {
    MainBar->MainButtons->Empty();
    MainBar->MainButtonsBottom->Empty();
  } else {
    MainBar = new TMainBar(this, BaseRectangle(), kMainBarWidth, MainBarColor, MainBarButtonColor,
                           MainBarOverColor, MainBarLineColor);
    MainBar->Rectangle->setObjectName(QStringLiteral("MainBar"));
  }
  MainBar->FontName = MainBarFontName;
  MainBar->FontSize = MainBarFontSize;
  MainBar->FontColor = MainBarFontColor;
  MainBar->FontStyles = MainBarFontStyles;

  TMainButton* header = MainBar->HeaderMainButton.get();
  header->Caption = QStringLiteral("Velmora\r\nMail");
  header->SetID(QByteArrayLiteral("Mails"));
  header->Height = 700;
  header->VertAlign = TTextAlign::Leading;
  header->YOffset = 10.0;

  const auto add = [](TMainButtons* List, const char* ID) {
    TMainButton* button = List->Add();
    button->Caption = Translated(ID);
    button->SetID(QByteArray(ID));
    return button;
  };
  for (const char* id : {"Kontakte", "Kalender", "Einstellungen"}) add(MainBar->MainButtons, id);
  if (ApplicationManager && ApplicationManager->IsTeamHarlenzRechner() && !ApplicationManager->IsDemoModus())
    for (const char* id : {"Protokoll", "Dienst"}) add(MainBar->MainButtons, id);
  add(MainBar->MainButtonsBottom, "Beenden");

  MainBar->InitialisizeButtons();
  MainBar->ArangeButtons(MainBar->MainButtons);
  MainBar->MainBarOnExecute = [this](TMainBar* Sender, TMainButton* Button) {
    MainBarOnExecute(Sender, Button);
  };
  MainBar->MainDartOnExecute = [this](TMainBar* Sender, TMainDart* Dart) { MainDartOnExecute(Sender, Dart); };
  MainBar->SetSelectedButton(header);
  CreateTreeView();
}

void TFireMonkeyForm::CreateTreeView() {
  TMainButton* header = MainBar ? MainBar->HeaderMainButton.get() : nullptr;
  if (!header || !header->Rectangle) return;
  TreeViewParent =
      CreateRectangle(this, header->Rectangle, MainBarButtonColor, 0, 0, kMainBarWidth, 1000, nullptr);
  TreeViewParent->SetMargins(0, 60, 0, 0);
  TreeViewParent->SetAlign(TAlignLayout::Client);

  auto* tree = new FmxTreeView(TreeViewParent->Widget());
  tree->setObjectName(QStringLiteral("TreeView"));
  tree->SetMargins(10, 0, 0, 0);
  tree->SetAlign(TAlignLayout::Client);
  tree->SetVerticalScrollBarVisible(false);
  tree->SetFillColor(MainBarButtonColor);
  tree->SetStrokeNone();
  QFont font(QStringLiteral("Calibri"));
  font.setPixelSize(16);
  tree->SetColumnHeaderFont(font, GrayTextColor);
  tree->SetNodeFont(font, TreeFontColor);
  tree->SetSelectedFillColor(MainBarOverColor);
  tree->OnNodeClick = [this](TSender Sender, FmxTreeViewNode* Node) { TreeViewNodeClick(Sender, Node); };
  tree->OnAfterCollapseNode = [this](TSender Sender, FmxTreeViewNode* Node) {
    TreeViewAfterCollapseNode(Sender, Node);
  };
  tree->OnAfterExpandNode = [this](TSender Sender, FmxTreeViewNode* Node) {
    TreeViewAfterExpandNode(Sender, Node);
  };
  tree->OnAfterSelectNode = [this](TSender Sender, FmxTreeViewNode* Node) {
    TreeViewAfterSelectNode(Sender, Node);
  };
  tree->OnMouseDown = [this](TSender Sender, TMouseButton Button, TShiftState Shift, float X, float Y) {
    TreeViewMouseDown(Sender, Button, Shift, X, Y);
  };
  TreeView = tree;
  // A rebuilt bar (after every folder command) shows its accounts at once, not an empty tree
  // until the next refill.
  UpdateTreeView();
}

void TFireMonkeyForm::UpdateTreeView() {
  FCalls << QStringLiteral("UpdateTreeView");
  if (!TreeView) return;
  FmxTreeView* tree = TreeView;
  const QString inbox = Translated("Posteingang");
  FmxTreeViewNode* select = nullptr;

  tree->BeginUpdate();
  tree->ClearNodeList();
  tree->ClearColumns();
  tree->ClearNodes();
  tree->AddColumn(Translated("Meine E-Mail-Konten"));

  const int kontenCount = MailKonten ? MailKonten->Count() : 0;
  if (kontenCount > 1) {
    FmxTreeViewNode* group = tree->AddNode(Translated("Alle Konten"), nullptr);
    for (const char* id : kNodeOrder) {
      FmxTreeViewNode* node = tree->AddNode(Translated(id), nullptr, group);
      if (!select && SameText(QString::fromUtf8(id), QStringLiteral("Posteingang"))) select = node;
    }
    group->SetExpanded(true);
    if (ViewMailProps) ViewMailProps->SetSelectedNodeMailProperty(inbox.toUtf8());
  }

  const bool demo = ApplicationManager && ApplicationManager->IsDemoModus();
  for (int k = 0; k < kontenCount; ++k) {
    TMailKonto* konto = MailKonten->GetItem(k);
    const QString caption = demo && k < 3 ? SampleAccountName(k) : QString::fromUtf8(konto->DisplayString());
    FmxTreeViewNode* kontoNode = tree->AddNode(caption, konto);
    for (const char* id : kNodeOrder) {
      FmxTreeViewNode* node = tree->AddNode(Translated(id), konto, kontoNode);
      if (!SameText(QString::fromUtf8(id), QStringLiteral("Posteingang"))) continue;
      // Every folder of the account's own list, shown or not.
      TLocalFolders* folders = konto->LocalFolders();
      for (int i = 0; folders && i < folders->Count(); ++i)
        tree->AddNode(folders->GetItem(i)->Name(), konto, node);
      if (ViewMailProps && ViewMailProps->SelectedNodeMailKontoID() == konto->ID()) {
        select = node;
        ViewMailProps->SetSelectedNodeMailProperty(inbox.toUtf8());
      }
    }
    kontoNode->SetExpanded(konto->TreeViewExpanded());
  }

  tree->EndUpdate();
  if (select) tree->SelectNode(select);
}

// The tree's handlers.

void TFireMonkeyForm::TreeViewNodeClick(TSender, FmxTreeViewNode*) {}

void TFireMonkeyForm::TreeViewAfterCollapseNode(TSender, FmxTreeViewNode* ANode) {
  if (TMailKonto* konto = AccountOf(ANode)) konto->SetTreeViewExpanded(false);
}

void TFireMonkeyForm::TreeViewAfterExpandNode(TSender, FmxTreeViewNode* ANode) {
  if (TMailKonto* konto = AccountOf(ANode)) konto->SetTreeViewExpanded(true);
}

void TFireMonkeyForm::TreeViewAfterSelectNode(TSender, FmxTreeViewNode* ANode) {
  if (!ANode) return;
  if (ViewMailProps) {
    ViewMailProps->SetActiveLocalFolderID(QByteArray());
    if (TMailKonto* konto = AccountOf(ANode)) {
      ViewMailProps->SetSelectedNodeMailKontoID(konto->ID());
      FmxTreeViewNode* parent = ANode->ParentNode();
      if (ANode->Level() == 2 && parent) {
        ViewMailProps->SetSelectedNodeMailProperty(parent->Text().toUtf8());
        TLocalFolder* folder = SameText(parent->Text(), Translated("Posteingang"))
                                   ? FirstLevelFolder(konto, ANode->Text())
                                   : nullptr;
        ViewMailProps->SetActiveLocalFolderID(folder ? folder->ID() : QByteArray());
      } else {
        ViewMailProps->SetSelectedNodeMailProperty(ANode->Text().toUtf8());
      }
    } else {
      ViewMailProps->SetSelectedNodeMailKontoID(QByteArray());
      ViewMailProps->SetSelectedNodeMailProperty(ANode->Text().toUtf8());
    }
  }
  if (ViewMails) {
    ViewMails->RefreshLater();
  } else {
    if (MainBar) MainBar->SetSelectedButton(MainBar->HeaderMainButton.get());
    SwitchToView(QStringLiteral("E-Mails"));
  }
}

void TFireMonkeyForm::TreeViewMouseDown(TSender, TMouseButton Button, TShiftState, float X, float Y) {
  UnvisibleFleyingControls(nullptr);
  if (Button != TMouseButton::mbRight || !TreeView) return;
  FmxTreeViewNode* node = TreeView->XYToNode(X, Y);
  if (!node) return;
  if (node != TreeView->FocusedNode()) {
    TreeView->SelectNode(node);
    TreeViewAfterSelectNode(TreeView.data(), node);
  }
  ShowTreeViewPopup(node);
}

void TFireMonkeyForm::ShowTreeViewPopup(FmxTreeViewNode* Node) {
  if (!Node) return;
  CreateFolderPopupForm();
  if (!ListPanelPopupForm) return;
  TMailKonto* konto = AccountOf(Node);
  const QString text = Node->Text();
  const auto is = [&text](const char* Word) { return SameText(text, Translated(Word)); };
  const auto item = [&](const char* Command, int Glyph, TLocalFolder* Folder = nullptr) {
    AddFolderPopupItem(Translated(Command), QString::fromUtf8(Command), konto, Folder, Glyph);
  };
  const auto separator = [&] {
    AddFolderPopupItem(QStringLiteral("-"), QStringLiteral("0"), konto, nullptr, -1);
  };

  if (konto) {
    // The account's own node, whatever name it shows (presentation mode shows sample names).
    const bool accountNode = Node->Level() == 0;
    const bool inboxNode = Node->Level() == 1 && is("Posteingang");
    if (accountNode || inboxNode) {
      item("Abrufen", viiServerMail);
      separator();
      if (inboxNode) {
        item("Neuer Ordner", viiFolder);
        item("E-Mails beim Provider löschen", viiDeleteMini);
      }
    }
    if (accountNode && MailKonten) {
      const int index = konto->Index();
      bool moved = false;
      if (index > 0) {
        item("Nach oben verschieben", viiDartDown);
        moved = true;
      }
      if (index < MailKonten->Count() - 1) {
        item("Nach unten verschieben", viiDartUp);
        moved = true;
      }
      if (moved) separator();
    }
    FmxTreeViewNode* parent = Node->ParentNode();
    if (parent && parent->Level() == 1 && SameText(parent->Text(), Translated("Posteingang"))) {
      if (TLocalFolder* folder = FirstLevelFolder(konto, text)) {
        item("Ordner umbenennen", viiFolder, folder);
        item("Ordner löschen", viiDeleteMini, folder);
        const int index = folder->Index();
        if (index > 0) item("Nach oben verschieben", viiDartDown, folder);
        if (folder->Collection() && index < folder->Collection()->Count() - 1)
          item("Nach unten verschieben", viiDartUp, folder);
        separator();
      }
    }
    if (Node->Level() == 1 && is("Gesendete")) item("Neuer Ordner", viiFolder);
    if (Node->Level() == 1 && is("Gelöschte")) {
      item("Alle E-Mails löschen", viiDeleteMini);
      // The glyph of the file "folder.png", which the image list holds at viiFolder.
      item("Neuer Ordner", viiFolder);
    }
  } else if (is("Alle Konten") || is("Posteingang")) {
    item("Abrufen", viiServerMail);
  }

  TInfoItems* items = ListPanelPopupForm->InfoItems;
  // With its body: a body left in the list stays where it was made, over the first row.
  if (items->Count() > 0 && items->GetItem(items->Count() - 1)->TagString2 == QLatin1String("0"))
    items->DeleteWithRectangle(items->Count() - 1);
  if (items->Count() == 0) {
    if (PopupForm) PopupForm->close();
    return;
  }
  ListPanelPopupForm->ArangeItems();
  PopupForm->resize(int(PopupWidth), int(ListPanelPopupForm->ItemsHeight() + 9));
  PopupForm->Popup();
}

// The main bar's handlers.

void TFireMonkeyForm::MainBarOnExecute(TMainBar* Sender, TMainButton* Button) {
  Q_UNUSED(Sender);
  if (!IsInitialisize || !Button) return;
  try {
    const QString id = QString::fromUtf8(Button->ID());
    // The accounts may have changed in the settings.
    if (ViewEinstellungen && !SameText(id, QStringLiteral("Einstellungen"))) UpdateTreeView();
    if (SameText(id, QStringLiteral("Mails"))) {
      if (MainBar) MainBar->SwitchToFirstLevel();
      SwitchToView(QStringLiteral("E-Mails"));
      if (MainBar) MainBar->SetSelectedButton(Button);
      return;
    }
    for (const char* view : {"Kalender", "Kontakte", "Einstellungen", "Protokoll", "Dienst", "IMAP-Jobs"}) {
      if (!SameText(id, QString::fromUtf8(view))) continue;
      SwitchToView(QString::fromUtf8(view));
      if (MainBar) MainBar->SetSelectedButton(Button);
      return;
    }
    if (SameText(id, QStringLiteral("Beenden"))) {
      if (ShowYesNo(QStringLiteral("Programm beenden?"), AccentColor, this, this) == kYes && MyEventHandler)
        MyEventHandler->ShutDown();
    }
  } catch (...) {
    Logger->WriteWithLevel(QStringLiteral("TfrmMain.MainBarOnExecute... ") +
                           ExceptionText(std::current_exception()));
  }
}

void TFireMonkeyForm::MainDartOnExecute(TMainBar*, TMainDart*) {
  SwitchToView(QStringLiteral("E-Mails"));
}
