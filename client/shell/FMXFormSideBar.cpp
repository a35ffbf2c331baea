// The navigation of the FMX main form: the side bar of accounts, folders and views, its context
// menu of account and folder commands, and the marks it shows for new and unread mail.
#include <QCursor>
#include <QSet>
#include <exception>

#include "ApplicationUtils.h"
#include "DateUtils.h"
#include "Defines.h"
#include "FMXForm.h"
#include "FMXFormHelpers.h"
#include "FmxImageList.h"
#include "FmxShapes.h"
#include "FmxStyleBook.h"
#include "HCControlsUtils.h"
#include "IMAPJobsUtils.h"
#include "IndyIMAPUtils.h"
#include "InfoPanelsUtils.h"
#include "InputFrm.h"
#include "LangUtils.h"
#include "LocalFolderUtils.h"
#include "LoggerUtils.h"
#include "MailKontenTblUtils.h"
#include "MyControlsImages.h"
#include "MyControlsUtils.h"
#include "MyEventHandlerUtils.h"
#include "OptionsUtils.h"
#include "ShowMessageFrm.h"
#include "TimerManagerUtils.h"
#include "TreeBarUtils.h"
#include "ViewInterfaces.h"
#include "ViewMailPropsUtils.h"
#include "YesNoFrm.h"

std::function<void(TFireMonkeyForm* Sender)> DeleteAllMailsOfView;

namespace {

constexpr int kYes = 6;
constexpr float kPopupHeight = 200;
constexpr float kSeparatorHeight = 12;
constexpr float kItemHeight = 26;
constexpr TAlphaColor kSeparatorColor = 0xFFF0F0F0;
// The menu's offsets were chosen against the main window's frame; measured from the form's
// origin the menu would cover the button it belongs to by about a title bar's height, so it
// moves down by that much and opens at the pointer as it was meant to.
constexpr float kTitleBarHeight = 31;

// The six children of the group of all accounts: ID and glyph.
struct GroupChild {
  const char* ID;
  int* Glyph;
};
const GroupChild kGroupChildren[] = {
    {"Posteingang", &viiMailInto}, {"Postausgang", &viiGear},     {"Gesendete", &viiMailForward},
    {"Gelöschte", &viiGarbage},    {"Entwürfe", &viiScroll2Edit}, {"Junk-E-Mail", &viiSignForbidden},
};

using fmxform::ExceptionText;
using fmxform::SameText;

QString UnreadText(qint32 Count) {
  return Count > 0 ? QString::number(Count) : QStringLiteral(" ");
}

TMailKonto* AccountOf(const TFloatButton* Button) {
  return Button ? dynamic_cast<TMailKonto*>(Button->TagItem) : nullptr;
}

TLocalFolder* FolderOf(const TFloatButton* Button) {
  return Button ? dynamic_cast<TLocalFolder*>(Button->TagItem2) : nullptr;
}

// Depth first through a button list: each button before its children, then the next sibling.
TFloatButton* FirstButton(TFloatButtons* List, const std::function<bool(TFloatButton*)>& Match) {
  if (!List) return nullptr;
  for (int i = 0; i < List->Count(); ++i) {
    TFloatButton* button = List->GetItem(i);
    if (Match(button)) return button;
    if (TFloatButton* found = FirstButton(button->FloatButtons, Match)) return found;
  }
  return nullptr;
}

void ForEachButton(TFloatButtons* List, const std::function<void(TFloatButton*)>& Do) {
  if (!List) return;
  for (int i = 0; i < List->Count(); ++i) {
    TFloatButton* button = List->GetItem(i);
    Do(button);
    ForEachButton(button->FloatButtons, Do);
  }
}

// Whether any mail of the account lies in the folder or in one of the folders below it: they
// all go when the folder is deleted, and mails in a folder that no longer exists are lost.
bool FolderHoldsMails(const TMailKonto* Konto, const TLocalFolder* Folder) {
  QSet<QByteArray> ids;
  std::function<void(const TLocalFolder*)> collect = [&](const TLocalFolder* F) {
    ids.insert(F->ID());
    for (int i = 0; i < F->LocalFolders()->Count(); ++i) collect(F->LocalFolders()->GetItem(i));
  };
  collect(Folder);
  const TMails* mails = Konto->Mails();
  for (int i = 0; i < mails->Count(); ++i)
    if (ids.contains(mails->GetItem(i)->LocalFolderID())) return true;
  return false;
}

void AddMailBoxJob(TIMAPJobType Type, const TMailKonto* Konto, const QString& MailBox,
                   const QString& TargetMailBox = QString()) {
  if (!IMAPJobs) return;
  TIMAPJob* job = IMAPJobs->Add();
  job->TimeStamp = Now();
  job->IMAPJobType = Type;
  job->MailKontoID = Konto->ID();
  job->MailBox = MailBox;
  job->TargetMailBox = TargetMailBox;
  job->EventAfterJob = true;
  job->Change();
}

// The caption of a button in bold (a folder with new mail) or not; the count keeps its look.
void ShowBold(TFloatButton* Button, bool Bold) {
  if (Bold)
    Button->FontStyles |= fsBold;
  else
    Button->FontStyles &= ~TFontStyles(fsBold);
  if (Button->LabelCaption) {
    QFont font = Button->LabelCaption->Font();
    font.setBold(Bold);
    Button->LabelCaption->SetFont(font);
  }
}

void MarkAccountTableChanged() {
  if (MailKonten) MailKonten->Change();
}

}  // namespace

QString SampleAccountName(int Index) {
  static const char* const names[] = {"Max Mustermann", "Erika Musterfrau", "Beispiel GmbH"};
  return Index >= 0 && Index < 3 ? QString::fromUtf8(names[Index]) : QString();
}

// Building.

void TFireMonkeyForm::UpdateMainBar() {
  FCalls << QStringLiteral("UpdateMainBar");
  try {
    // The client shows the side bar; the main-bar layout only when the design switch is off.
    if (ShowFloatBar)
      CreateFloatBar();
    else
      CreateMainBar();
  } catch (...) {
    Logger->WriteWithLevel(QStringLiteral("TfrmMain.UpdateMainBar... ") +
                           ExceptionText(std::current_exception()));
  }
}

void TFireMonkeyForm::CreateFloatBar() {
  if (FloatBar) {
    FloatBar->Clear();
    LastEmailFloatButton = nullptr;
  } else {
    if (Options) Options->CheckFloatBarSplitterWidth();
    const float width = Options ? Options->FloatBarSplitterWidth() : 220;
    FloatBar =
        new TFloatBar(this, BaseRectangle(), 0, 0, width, 800, ViewBackgroundColor, AccentColor,
                      MainBarLineColor, TAlignLayout::Left, QStringLiteral("Calibri"), 20.0, 0xFF808080);
    FloatBarSplitter = new FmxSplitter(BaseRectangle()->Widget());
    FloatBarSplitter->setObjectName(QStringLiteral("FloatBarSplitter"));
    FloatBarSplitter->SetAlign(TAlignLayout::Left);
    FloatBarSplitter->SetWidth(4);
    FloatBarSplitter->SetMargins(0, 60, 0, 3);
    FloatBarSplitter->OnMouseUp = [this](TSender Sender, TMouseButton Button, TShiftState Shift, float X,
                                         float Y) { FloatBarSplitterOnMouseUp(Sender, Button, Shift, X, Y); };
  }

  FloatBar->ImageList = ViewImageList;
  FloatBar->FloatButtons->ImageList = ViewImageList;
  FloatBar->FooterButtons->ImageList = ViewImageList;
  FloatBar->StartX = 36.0;
  FloatBar->Indent = 16.0;
  FloatBar->FloatButtonOnExecute = [this](TFloatBar* Sender, TFloatButton* Button) {
    FloatButtonOnExecute(Sender, Button);
  };
  FloatBar->FloatButtonOnExpanded = [this](TFloatBar* Sender, TFloatButton* Button) {
    FloatButtonOnExpanded(Sender, Button);
  };
  FloatBar->FloatButtonOnMouseDown = [this](TSender Sender, TMouseButton Button, TShiftState Shift, float X,
                                            float Y) { FloatButtonOnMouseDown(Sender, Button, Shift, X, Y); };
  if (FloatBar->HeaderLabel) {
    FloatBar->HeaderLabel->SetText(QStringLiteral("Velmora\r\nMail"));
    QFont font = FloatBar->HeaderLabel->Font();
    font.setFamily(QStringLiteral("Calibri"));
    font.setPixelSize(22);
    font.setBold(true);
    FloatBar->HeaderLabel->SetFont(font);
    FloatBar->HeaderLabel->SetFontColor(AccentColor);
    FloatBar->HeaderLabel->SetWordWrap(true);
    FloatBar->HeaderLabel->SetHitTest(true);
    FloatBar->HeaderLabel->OnClick = [this](TSender Sender) { FloatBarHeaderOnClick(Sender); };
  }

  TFloatButtons* buttons = FloatBar->FloatButtons;
  const int kontenCount = MailKonten ? MailKonten->Count() : 0;

  // The group of all accounts: only POP3 accounts share the standard folders it stands for.
  TFloatButton* group = nullptr;
  bool selectGroup = false;
  if (kontenCount > 1 && Options && Options->KnotenAlleKontenAnzeigen() && MailKonten->IMAPCount() == 0) {
    group = buttons->AddEx(LangText(QStringLiteral("Alle Konten")), QByteArrayLiteral("Alle Konten"), nullptr,
                           nullptr, -1);
    for (const GroupChild& child : kGroupChildren) {
      const QString id = QString::fromUtf8(child.ID);
      TFloatButton* button =
          group->FloatButtons->AddEx(LangText(id), id.toUtf8(), nullptr, nullptr, *child.Glyph);
      button->FontSize = 18.0;
      button->CollapsedHeight = 30.0;
    }
    if (ViewMailProps && ViewMailProps->SelectedNodeMailKontoID().isEmpty()) {
      selectGroup = true;
      ViewMailProps->SetSelectedNodeMailProperty(QByteArrayLiteral("Posteingang"));
    }
  }

  const bool demo = ApplicationManager && ApplicationManager->IsDemoModus();
  for (int k = 0; k < kontenCount; ++k) {
    TMailKonto* konto = MailKonten->GetItem(k);
    const QString display = QString::fromUtf8(konto->DisplayString());
    const QString caption = demo && k < 3 ? SampleAccountName(k) : display;
    TFloatButton* kontoButton = buttons->AddEx(caption, display.toUtf8(), nullptr, nullptr, -1);
    kontoButton->TagItem = konto;
    const bool imap = konto->IsIMAPKonto();
    std::function<void(TFloatButtons*, TLocalFolders*)> addFolders = [&](TFloatButtons* Target,
                                                                         TLocalFolders* Folders) {
      for (int i = 0; i < Folders->Count(); ++i) {
        TLocalFolder* folder = Folders->GetItem(i);
        if (!folder->Anzeigen()) continue;
        TFloatButton* button = Target->AddEx(folder->DisplayName(), folder->Name().toUtf8(), nullptr, nullptr,
                                             folder->GetImageIndex());
        button->TagItem = konto;
        button->TagItem2 = folder;
        button->FontSize = 18.0;
        button->CollapsedHeight = 30.0;
        button->RightCaption = UnreadText(konto->CalcUngelesen(folder));
        if (imap) {
          if (!folder->RenameName().isEmpty())
            button->FontStyles |= fsItalic;
          else if (!folder->AufIMAPServer())
            button->FontStyles |= fsStrikeOut;
        }
        addFolders(button->FloatButtons, folder->LocalFolders());
      }
    };
    addFolders(kontoButton->FloatButtons, konto->LocalFolders());
    if (imap) {
      TFloatButton* outbox =
          kontoButton->FloatButtons->AddEx(LangText(QStringLiteral("Postausgang")),
                                           QByteArrayLiteral("Postausgang"), nullptr, nullptr, viiGear);
      outbox->TagItem = konto;
      outbox->FontSize = 18.0;
      outbox->CollapsedHeight = 30.0;
    }
  }

  TFloatButtons* footer = FloatBar->FooterButtons;
  QStringList footerIDs{QStringLiteral("Kontakte"), QStringLiteral("Kalender"),
                        QStringLiteral("Einstellungen")};
  if (ApplicationManager && ApplicationManager->IsTeamHarlenzRechner() && !demo)
    footerIDs << QStringLiteral("Protokoll") << QStringLiteral("Dienst") << QStringLiteral("IMAP-Jobs");
  footerIDs << QStringLiteral("Beenden");
  for (const QString& id : footerIDs) {
    const QString caption = id == QLatin1String("IMAP-Jobs") ? id : LangText(id);
    footer->AddEx(caption, id.toUtf8(), this, nullptr, -1);
  }

  // The stored expansion is set before the controls exist, so every level, however deep, gets
  // its full height at once instead of a parent staying as short as before its child opened.
  if (group && Options && Options->AlleKontenPosteingangExpanded()) group->SetExpanded(true);
  ForEachButton(buttons, [](TFloatButton* Button) {
    if (TLocalFolder* folder = FolderOf(Button)) {
      if (folder->Expanded()) Button->SetExpanded(true);
    } else if (TMailKonto* konto = AccountOf(Button)) {
      if (Button->GetParentButton() == nullptr && konto->TreeViewExpanded()) Button->SetExpanded(true);
    }
  });
  FloatBar->InitialisizeButtons();
  ForEachButton(buttons, [this](TFloatButton* Button) {
    TLocalFolder* folder = FolderOf(Button);
    if (folder && FNewMailFolderIDs.contains(folder->ID())) ShowBold(Button, true);
  });
  // The count beside a struck-out folder keeps its plain look: a struck-out blank reads as "-".
  ForEachButton(buttons, [](TFloatButton* Button) {
    if (!Button->RightLabelCaption || !Button->FontStyles.testFlag(fsStrikeOut)) return;
    QFont font = Button->RightLabelCaption->Font();
    font.setStrikeOut(false);
    Button->RightLabelCaption->SetFont(font);
  });

  if (selectGroup) FloatBar->SetSelectedButton(group);
  UpdateIMAPConnectionState();
}

void TFireMonkeyForm::UpdateIMAPConnectionState() {
  if (!FloatBar) return;
  TFloatButtons* buttons = FloatBar->FloatButtons;
  for (int i = 0; i < buttons->Count(); ++i) {
    TFloatButton* button = buttons->GetItem(i);
    try {
      TMailKonto* konto = AccountOf(button);
      if (!konto || !konto->IsIMAPKonto() || !konto->IndyIMAPManager || !button->ArrowImage) continue;
      const bool connected = konto->IndyIMAPManager->Connected();
      const int glyph = connected ? viiArrowGreen : viiArrow;
      if (ViewImageList && glyph >= 0)
        button->ArrowImage->SetBitmap(ViewImageList->Bitmap(QSize(16, 16), glyph));
      button->ArrowImage->SetHint(connected
                                      ? QStringLiteral("mit ") + QString::fromUtf8(konto->IMAPServer()) +
                                            QStringLiteral(" verbunden")
                                      : QString());
      button->ArrowImage->SetShowHint(connected);
    } catch (...) {
      // A failing link query leaves this arrow as it was.
    }
  }
}

// Finding buttons and showing mail marks.

TFloatButton* TFireMonkeyForm::FloatButtonOfLocalFolderID(const QByteArray& aLocalFolderID) {
  if (!FloatBar || aLocalFolderID.isEmpty()) return nullptr;
  return FirstButton(FloatBar->FloatButtons, [&aLocalFolderID](TFloatButton* Button) {
    TLocalFolder* folder = FolderOf(Button);
    return folder && folder->ID() == aLocalFolderID;
  });
}

TFloatButton* TFireMonkeyForm::FloatButtonOfMail(TMail* aMail) {
  if (!aMail) return nullptr;
  return FloatButtonOfLocalFolderID(aMail->LocalFolderID());
}

void TFireMonkeyForm::MarkNewMailButton(TMail* Mail) {
  TFloatButton* button = FloatButtonOfMail(Mail);
  if (!button) return;
  FNewMailFolderIDs.insert(Mail->LocalFolderID());
  ShowBold(button, true);
}

namespace {
void ShowRightCaption(TFloatButton* Button, const QString& Text) {
  Button->RightCaption = Text;
  if (Button->RightLabelCaption) Button->RightLabelCaption->SetText(Text);
}
}  // namespace

void TFireMonkeyForm::ShowUnreadCountOfMail(TMail* Mail, const QByteArray& LocalFolderID) {
  if (LocalFolderID.isEmpty()) return;
  TFloatButton* button = FloatButtonOfLocalFolderID(LocalFolderID);
  TLocalFolder* folder = FolderOf(button);
  if (!folder) return;
  TMailKonto* konto = Mail ? Mail->MailKonto() : nullptr;
  if (!konto) konto = AccountOf(button);
  if (!konto) return;
  const qint32 count = konto->CalcUngelesen(folder);
  ShowRightCaption(button, count > 0 ? QString::number(count) : QString());
}

void TFireMonkeyForm::OnUpdateGelesenStateInView(TSender, TObject* MailKonto,
                                                 const QByteArray& LocalFolderID) {
  auto* konto = dynamic_cast<TMailKonto*>(MailKonto);
  TFloatButton* button = FloatButtonOfLocalFolderID(LocalFolderID);
  TLocalFolder* folder = FolderOf(button);
  if (!konto || !folder) return;
  ShowRightCaption(button, UnreadText(konto->CalcUngelesen(folder)));
}

// The bar's handlers.

void TFireMonkeyForm::FloatButtonOnExecute(TFloatBar* Sender, TFloatButton* Button) {
  Q_UNUSED(Sender);
  if (!IsInitialisize || !FloatBar || !Button) return;
  try {
    FloatBar->ClearSelections();
    if (Button->TagObject == this) {
      const QString id = QString::fromUtf8(Button->ID());
      for (const char* view : {"Kalender", "Kontakte", "Einstellungen", "Protokoll", "Dienst", "IMAP-Jobs"}) {
        if (!SameText(id, QString::fromUtf8(view))) continue;
        SwitchToView(QString::fromUtf8(view));
        Button->SetSelected(true);
        return;
      }
      if (SameText(id, QStringLiteral("Beenden"))) {
        if (ShowYesNo(QStringLiteral("Programm beenden?"), AccentColor, this, this) == kYes && MyEventHandler)
          MyEventHandler->ShutDown();
      }
      return;
    }

    Button->SetSelected(true);
    LastEmailFloatButton = Button;
    if (ViewMailProps) {
      ViewMailProps->SetActiveLocalFolderID(QByteArray());
      ViewMailProps->SetActiveLocalFolderMailBox(QString());
      if (TMailKonto* konto = AccountOf(Button)) {
        ViewMailProps->SetSelectedNodeMailKontoID(konto->ID());
        ViewMailProps->SetSelectedNodeMailProperty(Button->ID());
        if (TLocalFolder* folder = FolderOf(Button)) {
          ViewMailProps->SetActiveLocalFolderID(folder->ID());
          ViewMailProps->SetActiveLocalFolderMailBox(folder->FullName());
        }
      } else {
        ViewMailProps->SetSelectedNodeMailKontoID(QByteArray());
        ViewMailProps->SetSelectedNodeMailProperty(Button->ID());
      }
    }
    if (ViewMails) {
      ViewMails->RefreshLater();
    } else {
      FloatBar->SetSelectedButton(Button);
      SwitchToView(QStringLiteral("E-Mails"));
    }
  } catch (...) {
    Logger->WriteWithLevel(QStringLiteral("TfrmMain.FloatButtonOnExecute... ") +
                           ExceptionText(std::current_exception()));
  }
}

void TFireMonkeyForm::FloatBarHeaderOnClick(TSender) {
  if (!FloatBar) return;
  FloatBar->ClearSelections();
  if (LastEmailFloatButton) LastEmailFloatButton->SetSelected(true);
  SwitchToView(QStringLiteral("E-Mails"));
}

void TFireMonkeyForm::FloatButtonOnExpanded(TFloatBar*, TFloatButton* Button) {
  if (!Button) return;
  const bool expanded = Button->Expanded();
  if (TLocalFolder* folder = FolderOf(Button)) {
    folder->SetExpanded(expanded);
  } else if (TMailKonto* konto = AccountOf(Button)) {
    konto->SetTreeViewExpanded(expanded);
  } else if (!Button->TagObject && Options) {
    Options->SetAlleKontenPosteingangExpanded(expanded);
  }
  // The kit lets the parent follow the new height; every level above it must follow too.
  for (TFloatButton* up = Button->GetParentButton(); up; up = up->GetParentButton()) up->ArrangeHeight();
}

void TFireMonkeyForm::FloatButtonOnMouseDown(TSender Sender, TMouseButton MouseButton, TShiftState, float,
                                             float) {
  auto* button = dynamic_cast<TFloatButton*>(Sender.Object());
  if (!button) return;
  UnvisibleFleyingControls(nullptr);
  if (TLocalFolder* folder = FolderOf(button)) FNewMailFolderIDs.remove(folder->ID());
  ShowBold(button, false);
  // The bar reports a left click twice, from the press and from the click, as the user knows it.
  FloatButtonOnExecute(FloatBar, button);
  if (MouseButton != TMouseButton::mbRight || !FloatBar) return;
  // Only a button the bar still holds: the click may have rebuilt it.
  if (FirstButton(FloatBar->FloatButtons, [button](TFloatButton* B) { return B == button; }) &&
      AccountOf(button))
    ShowFloatButtonPopup(button);
}

void TFireMonkeyForm::FloatBarSplitterOnMouseUp(TSender, TMouseButton, TShiftState, float, float) {
  if (!FloatBar || !FloatBar->Rectangle || !Options) return;
  Options->SetFloatBarSplitterWidth(FloatBar->Rectangle->Width());
}

// The context menu.

void TFireMonkeyForm::CreateFolderPopupForm() {
  if (PopupForm) PopupForm->close();
  // A panel of a closed menu may still be inside its own click handler: it goes with the next.
  FRetiredFolderPopupPanel = std::move(FFolderPopupPanel);
  ListPanelPopupForm = nullptr;

  auto* form = new FmxPopupForm(this);
  form->setObjectName(QStringLiteral("FolderPopupForm"));
  form->resize(int(PopupWidth), int(kPopupHeight));
  PopupForm = form;
  form->OnClose = [this, form, token = std::weak_ptr<int>(FFolderPopupToken)](FmxForm*) {
    if (token.expired()) return;
    if (PopupForm == form) {
      PopupForm = nullptr;
      FRetiredFolderPopupPanel = std::move(FFolderPopupPanel);
      ListPanelPopupForm = nullptr;
    }
  };
  FFolderPopupPanel = std::make_unique<TListPanel>(this, form->BaseRectangle(), 0, 0, float(PopupWidth),
                                                   kPopupHeight, 0xFFFFFFFF, 0xFFF0FFFF, 0xFFC0C0C0);
  ListPanelPopupForm = FFolderPopupPanel.get();
  if (ListPanelPopupForm->Rectangle) ListPanelPopupForm->Rectangle->SetAlign(TAlignLayout::Client);

  const QPoint origin =
      MyEventHandler ? MyEventHandler->MainformPosition(nullptr) : mapToGlobal(QPoint(0, 0));
  QPoint mouse = QCursor::pos();
  GetCursorPosEx(mouse);
  const QPointF offset(mouse.x() - origin.x(), mouse.y() - (origin.y() + height()) - 26 + kTitleBarHeight);
  form->PlaceAt(BaseRectangle()->Widget(), offset);
}

TInfoItem* TFireMonkeyForm::AddFolderPopupItem(const QString& Caption, const QString& Command,
                                               TMailKonto* Konto, TLocalFolder* Folder, int ImageIndex) {
  if (!ListPanelPopupForm) return nullptr;
  const float width = float(PopupWidth);
  if (Caption == QLatin1String("-")) {
    TInfoItem* row = ListPanelPopupForm->AddItem(kSeparatorHeight, false, false, QByteArray());
    row->Caption = Caption;
    row->TagString2 = QStringLiteral("0");
    row->SetEnabled(false);
    if (row->Rectangle)
      row->TopLineLine =
          CreateLine(this, row->Rectangle.data(), kSeparatorColor, 0, 6, width, 1, TStrokeDash::Solid, 1);
    return row;
  }
  TInfoItem* row = ListPanelPopupForm->AddItem(kItemHeight, false, false, QByteArray());
  row->Caption = Caption;
  row->TagString2 = Command;
  // By ID, not by pointer: an account or folder deleted while the menu is open is not found.
  row->TagString = Konto ? QString::fromLatin1(Konto->ID()) : QString();
  row->TagString3 = Folder ? QString::fromLatin1(Folder->ID()) : QString();
  if (TRectangleExItem* body = row->Rectangle.data()) {
    row->aLabel = CreateLabel(this, body, Caption, 23, 4, width - 18, QStringLiteral("Calibri"), 14,
                              0xFF000000, {}, TTextAlign::Leading, false, 0, 0);
    FmxImage* glyph = CreateImage(this, body, QString(), 2, 4, 16, 16, 1);
    if (ViewImageList && ImageIndex >= 0) glyph->SetBitmap(ViewImageList->Bitmap(QSize(16, 16), ImageIndex));
    glyph->SetHitTest(false);
  }
  row->OnClick = [this](TSender Sender) { FolderPopupItemOnClick(Sender); };
  return row;
}

void TFireMonkeyForm::ShowFloatButtonPopup(TFloatButton* Button) {
  TMailKonto* konto = AccountOf(Button);
  if (!konto || !MailKonten) return;
  CreateFolderPopupForm();
  const auto item = [&](const char* Command, int Glyph, const char* Caption = nullptr) {
    const QString command = QString::fromUtf8(Command);
    AddFolderPopupItem(LangText(Caption ? QString::fromUtf8(Caption) : command), command, konto,
                       FolderOf(Button), Glyph);
  };
  const auto separator = [&] {
    AddFolderPopupItem(QStringLiteral("-"), QStringLiteral("0"), konto, nullptr, -1);
  };

  TLocalFolder* folder = FolderOf(Button);
  const bool inbox = SameText(QString::fromUtf8(Button->ID()), QStringLiteral("Posteingang"));
  if (!folder) {
    // The IMAP outbox names the account too, but stands for neither it nor a folder: no rows.
    if (Button->ID() != konto->DisplayString()) {
      PopupForm->close();
      return;
    }
    item("Abrufen", viiServerMail);
    separator();
    if (konto->IsIMAPKonto()) item("Ordner abonnieren", viiFolder);
    item("Neuer Ordner", viiFolderAdd);
    separator();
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
  } else {
    if (konto->IsIMAPKonto()) {
      item("Abrufen", viiServerMail, "Abrufen (nur dieser Ordner)");
      separator();
    } else if (inbox) {
      item("Abrufen", viiServerMail);
      separator();
    }
    item("Als gelesen markieren", viiEyeglasses);
    separator();
    item("Neuer Ordner", viiFolderAdd);
    if (konto->IsIMAPKonto() || folder->ParentFolder()) {
      item("Ordner umbenennen", viiFolderEdit);
      item("Ordner löschen", viiFolderDelete);
    }
    if (konto->IsPop3Konto() && inbox) item("E-Mails beim Provider löschen", viiDeleteMini);
    const int index = folder->Index();
    bool separated = false;
    if (index > 0) {
      separator();
      separated = true;
      item("Nach oben verschieben", viiDartDown);
    }
    if (folder->Collection() && index < folder->Collection()->Count() - 1) {
      if (!separated) separator();
      item("Nach unten verschieben", viiDartUp);
    }
    if (SameText(QString::fromUtf8(Button->ID()), QStringLiteral("Gelöschte")))
      item("Alle E-Mails löschen", viiDeleteMini);
  }

  TInfoItems* items = ListPanelPopupForm->InfoItems;
  // With its body: a body left in the list stays where it was made, over the first row.
  if (items->Count() > 1 && items->GetItem(items->Count() - 1)->TagString2 == QLatin1String("0"))
    items->DeleteWithRectangle(items->Count() - 1);
  if (items->Count() == 0) {
    PopupForm->close();
    return;
  }
  ListPanelPopupForm->ArangeItems();
  PopupForm->resize(int(PopupWidth), int(ListPanelPopupForm->ItemsHeight() + 9));
  PopupForm->Popup();
}

void TFireMonkeyForm::FolderPopupItemOnClick(TSender Sender) {
  TInfoItem* item = Sender;
  if (!item || !item->Enabled()) return;
  const QString command = item->TagString2;
  const QByteArray kontoID = item->TagString.toLatin1();
  const QByteArray folderID = item->TagString3.toLatin1();
  if (PopupForm) PopupForm->close();
  if (!TimerManager) return;
  TimerManager->Execute(
      200,
      [this, command, kontoID, folderID](TTimeItem*) { ExecuteFolderCommand(command, kontoID, folderID); },
      nullptr, 0, this);
}

namespace {
// The folder with this ID anywhere in the account's tree.
TLocalFolder* FolderOfID(TLocalFolders* List, const QByteArray& ID) {
  if (!List || ID.isEmpty()) return nullptr;
  for (int i = 0; i < List->Count(); ++i) {
    TLocalFolder* folder = List->GetItem(i);
    if (folder->ID() == ID) return folder;
    if (TLocalFolder* found = FolderOfID(folder->LocalFolders(), ID)) return found;
  }
  return nullptr;
}

TLocalFolders* ListOf(TLocalFolder* Folder) {
  return dynamic_cast<TLocalFolders*>(Folder->Collection());
}
}  // namespace

// The hub's events take a record as sender, which the form is not: they go without one.
void TFireMonkeyForm::ExecuteFolderCommand(const QString& Command, const QByteArray& MailKontoID,
                                           const QByteArray& LocalFolderID) {
  try {
    TMailKonto* konto = MailKonten ? MailKonten->MailKontoOfID(MailKontoID) : nullptr;
    TLocalFolder* folder = konto ? FolderOfID(konto->LocalFolders(), LocalFolderID) : nullptr;
    const auto is = [&Command](const char* Name) { return SameText(Command, QString::fromUtf8(Name)); };
    if (is("Abrufen")) {
      if (!MyEventHandler) return;
      if (konto)
        MyEventHandler->DownloadThisAccount(nullptr, konto, folder);
      else
        MyEventHandler->MailsAbrufen(nullptr);
      return;
    }
    if (!konto) return;

    if (is("Als gelesen markieren")) {
      if (!folder) return;
      if (MyEventHandler) MyEventHandler->OrdnerAlsGelesenMarkieren(nullptr, konto, folder);
      if (ViewMails) ViewMails->UpdateView();
      OnUpdateGelesenStateInView(nullptr, konto, folder->ID());
    } else if (is("Ordner abonnieren")) {
      if (MyEventHandler) MyEventHandler->OrdnerAbonnieren(nullptr, konto);
    } else if (is("E-Mails beim Provider löschen")) {
      if (!konto->IsPop3Konto()) return;
      const QString text =
          LangText(QStringLiteral("Möchten Sie")) + u' ' + QString::number(konto->MailsOfPop3Server()) +
          u' ' + LangText(QStringLiteral("E-Mails auf")) + u' ' + QString::fromUtf8(konto->POP3Server()) +
          u' ' + LangText(QStringLiteral("unwiderruflich löschen?")) + QStringLiteral("\r\n") +
          LangText(QStringLiteral("Ihre lokal gespeicherten E-Mails bleiben davon unberührt."));
      if (ShowYesNo(text, AccentColor, this, this) == kYes && MyEventHandler)
        MyEventHandler->MailsBeiProviderLöschen(nullptr, konto);
    } else if (is("Nach oben verschieben") || is("Nach unten verschieben")) {
      const int step = is("Nach oben verschieben") ? -1 : 1;
      if (folder) {
        folder->SetIndex(folder->Index() + step);
        if (MyEventHandler) MyEventHandler->SendLocalFoldersToService(konto, konto->LocalFolders());
      } else {
        konto->SetIndex(konto->Index() + step);
        if (MyEventHandler) MyEventHandler->SendMailKontoIndexToService(konto, konto->Index());
      }
      MarkAccountTableChanged();
      // Moving up sends the account's place once more, whether an account or a folder moved.
      if (step < 0 && MyEventHandler) MyEventHandler->SendMailKontoIndexToService(konto, konto->Index());
      UpdateMainBar();
    } else if (is("Neuer Ordner")) {
      QString name;
      ShowInputForm(LangText(QStringLiteral("Name des Ordners")), QString(), AccentColor, this, this, name);
      if (name.isEmpty()) return;
      TLocalFolder* made = nullptr;
      if (folder) {
        made = folder->LocalFolders()->Add();
        made->SetName(name);
        made->SetFolderType(folder->FolderType());
        made->SetImageIndex(viiFolder);
        folder->SetExpanded(true);
      } else {
        made = konto->LocalFolders()->Add();
        made->SetName(name);
        made->SetFolderType(FolderTypeUnknown);
        made->SetImageIndex(viiFolder);
      }
      MarkAccountTableChanged();
      if (MyEventHandler) MyEventHandler->SendLocalFoldersToService(konto, konto->LocalFolders());
      if (konto->IsIMAPKonto()) AddMailBoxJob(IMAPJobTypeNewMailBox, konto, made->FullName());
      UpdateMainBar();
    } else if (is("Ordner umbenennen")) {
      if (!folder) return;
      QString name;
      ShowInputForm(LangText(QStringLiteral("Name des Ordners")), folder->Name(), AccentColor, this, this,
                    name);
      if (name.isEmpty()) return;
      if (konto->IsIMAPKonto()) {
        const QString before = folder->FullName();
        folder->SetRenameName(name);
        AddMailBoxJob(IMAPJobTypeRenameMailBox, konto, before, folder->FullRenameName());
      } else {
        folder->SetName(name);
      }
      MarkAccountTableChanged();
      UpdateMainBar();
      if (MyEventHandler) MyEventHandler->SendLocalFoldersToService(konto, konto->LocalFolders());
    } else if (is("Ordner löschen")) {
      if (!folder) return;
      if (ShowYesNo(LangText(QStringLiteral("Möchten Sie diesen Ordner wirklich löschen?")), AccentColor,
                    this, this) != kYes)
        return;
      if (FolderHoldsMails(konto, folder)) {
        ShowMessageForm(LangText(QStringLiteral("Bitte entfernen Sie erst alle Elemente dieses Ordners!")),
                        AccentColor, this, this);
        return;
      }
      if (konto->IsIMAPKonto()) {
        AddMailBoxJob(IMAPJobTypeDeleteMailBox, konto, folder->FullName());
      } else {
        TLocalFolders* list = ListOf(folder);
        if (!list) return;
        list->Delete(folder->Index());
        MarkAccountTableChanged();
        if (MyEventHandler) MyEventHandler->SendLocalFoldersToService(konto, konto->LocalFolders());
        if (ViewMailProps) ViewMailProps->SetActiveLocalFolderID(QByteArray());
        UpdateMainBar();
        if (ViewMails) ViewMails->UpdateView();
      }
    } else if (is("Alle E-Mails löschen")) {
      if (ShowYesNo(LangText(QStringLiteral("Möchten Sie wirklich alle E-Mails aus dieser Ansicht löschen?")),
                    AccentColor, this, this) != kYes)
        return;
      if (DeleteAllMailsOfView) DeleteAllMailsOfView(this);
      if (ViewMails) ViewMails->UpdateView();
    }
  } catch (...) {
    Logger->WriteWithLevel(QStringLiteral("TfrmMain.ExecuteFolderCommand... ") +
                           ExceptionText(std::current_exception()));
  }
}
