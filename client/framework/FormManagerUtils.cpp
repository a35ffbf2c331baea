/*
 * Places, styles and dresses windows and builds a dialog's bottom button bar from its actions.
 * Centring and window switching take the open forms from FormRegistry, whose first entry counts as
 * the main form. The font routines gather a form's controls in a list by walking the widget tree,
 * then change them one by one, so a standard exception at one control is reported and the next
 * still gets its turn. The bar builder empties the bar and its menu, picks the actions, lays
 * buttons inward from both ends and then chains the tab order. It computes positions from the
 * form's current size.
 */
#include "FormManagerUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextEdit>
#include <algorithm>
#include <exception>

#include "ApplicationFontsUtils.h"
#include "ButtonsEx.h"
#include "FormRegistry.h"
#include "ImageManagerUtils.h"
#include "LanguageClas.h"
#include "PropMannagerUtils.h"
#include "ProtocolUtils.h"
#include "RegistryUtils.h"
#include "ThemeUtils.h"
#include "VclImageList.h"
#include "VclUtils.h"

TFormManager* FormManager = nullptr;

namespace {

// The VCL's integer tag of a component; an action tagged 99 joins the right run of a bar.
int componentTag(const QObject* O) {
  // A null object and an object without the property both give 0, so neither can match the tag 99.
  return O ? O->property("Tag").toInt() : 0;
}

QWidget* mainForm() {
  const QList<QWidget*> forms = FormRegistry::Forms();
  return forms.isEmpty() ? nullptr : forms.first();
}

// Controls whose children are their own parts (view ports, header, edit field), not
// components of the form.
bool isCompound(const QWidget* W) {
  // QScrollArea is itself a QAbstractScrollArea, but it holds real form components, so it is taken
  // out again and its contents are walked.
  return (qobject_cast<const QAbstractScrollArea*>(W) && !qobject_cast<const QScrollArea*>(W)) ||
         qobject_cast<const QComboBox*>(W) || qobject_cast<const QAbstractSpinBox*>(W);
}

// The components of a form whose fonts the design routines set: every control below it,
// not the windows it owns (dialogs among them).
void collectControls(QWidget* Parent, QList<QWidget*>& Controls) {
  // A container enters the list before its children. Qt hands a container's font down to them, and
  // the later entries then receive the font of their own role.
  for (QWidget* child : Parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow()) continue;
    Controls.append(child);
    // A compound control is listed itself, but the walk stops there; otherwise the inner edit
    // field of a combo box would be given a font as a component.
    if (!isCompound(child)) collectControls(child, Controls);
  }
}

// A font role of the application fonts applied through the control's published "Font".
void applyFont(QWidget* Control, const TFontItem* Item) {
  // Without a font item, without the property manager or without a "Font" property the control
  // keeps its present look.
  if (!Item || !vcl::PropManager || !vcl::PropManager->PropertyExists(Control, QStringLiteral("Font")))
    return;
  QFont font = Control->font();
  QColor color;
  Item->ToFont(&font, &color);
  // A rich edit would report the new font as a change of its text.
  const QSignalBlocker quiet(qobject_cast<QTextEdit*>(Control));
  Control->setFont(font);
  QPalette palette = Control->palette();
  // Three roles take the colour because labels draw with WindowText, edit fields with Text and
  // buttons with ButtonText.
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  palette.setColor(QPalette::ButtonText, color);
  Control->setPalette(palette);
}

// Called from inside the font loops, so a failing control costs one log line, such as
// "TFormManager.SetControlsBold... " and the exception's text, and not the rest of the form.
void reportException(const char* Routine, const std::exception& E) {
  ProtocolManager->SendToMainThread(
      ptException, QString::fromLatin1(Routine) + QStringLiteral("... ") + QString::fromUtf8(E.what()));
}

// Of the spin box family only the date-time editors count here; a plain QSpinBox is not an edit
// kind and stays out of SetControlsBold.
bool isEditKind(const QWidget* W) {
  return qobject_cast<const QLineEdit*>(W) || qobject_cast<const QComboBox*>(W) ||
         qobject_cast<const QTextEdit*>(W) || qobject_cast<const QPlainTextEdit*>(W) ||
         qobject_cast<const QDateTimeEdit*>(W);
}

// Looks the menu up by name, ignoring case, so that rebuilding the bar of a form uses the menu it
// already has. A new one is made only when the search fails.
QMenu* bottomBarMenu(QWidget* Form) {
  for (QMenu* menu : Form->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
    if (menu->objectName().compare(QLatin1String("PopupMenuBottomBar"), Qt::CaseInsensitive) == 0)
      return menu;
  auto* menu = new TPopupMenu(Form);
  menu->setObjectName(QStringLiteral("PopupMenuBottomBar"));
  menu->SetImages(SharedImageList);
  return menu;
}

void setHint(QAction* Item, const QString& Hint) {
  Item->setToolTip(Hint);
  Item->setStatusTip(Hint);
}

}  // namespace

// --- placing

void TFormManager::CenterFormFromScreen(QWidget* aForm, int, int) {
  if (!aForm) return;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // Only the screen's size is used. An 800 x 600 form on 1920 x 1080 lands at (560, 240); a form
  // 2021 wide gives -101 / 2 = -50, not -51.
  const QSize s = screen->geometry().size();
  // C++ division truncates toward zero, as the centring always did.
  aForm->move((s.width() - aForm->width()) / 2, (s.height() - aForm->height()) / 2);
}

// The position follows from the two sizes and the offsets; the main form's own position does not
// enter. Without a registered form nothing moves.
void TFormManager::CenterForm(QWidget* aForm, int XOffset, int YOffset) {
  QWidget* main = mainForm();
  if (!aForm || !main) return;
  // The main form's outer size; the form's own size is its client size, as everywhere.
  const QSize outer = main->frameGeometry().size();
  // With an outer size of 1000 x 700, a form of 400 x 300 and offsets 10 and 0, the form goes to
  // (310, 200).
  aForm->move(XOffset + (outer.width() - aForm->width()) / 2,
              YOffset + (outer.height() - aForm->height()) / 2);
}

// Differs from CenterForm in measuring the main form without its frame, so the result lies half
// the frame's extra width and height nearer to the origin.
void TFormManager::CenterFormFromMainForm(QWidget* aForm, int XOffset, int YOffset) {
  QWidget* main = mainForm();
  if (!aForm || !main) return;
  aForm->move(XOffset + (main->width() - aForm->width()) / 2,
              YOffset + (main->height() - aForm->height()) / 2);
}

void TFormManager::StretchControls(const QList<QWidget*>& ControlArray, int DefaulLeftBorder) {
  for (QWidget* c : ControlArray) {
    // A null entry or a control without a parent ends the whole run; the controls after it in the
    // list keep their size.
    if (!c || !c->parentWidget()) return;
    const int parentWidth = c->parentWidget()->width();
    // Chooses between a fixed right gap and one that mirrors the left edge. In a parent 500 wide
    // with DefaulLeftBorder 30, a control at x 12 that is 300 wide becomes 500 - 30 - 12 = 458. At
    // 460 wide it already nearly fills the parent (448 < 460) and becomes 500 - 24 = 476.
    if (c->x() > 20 || parentWidth - 52 >= c->width())
      c->resize(parentWidth - DefaulLeftBorder - c->x(), c->height());
    else
      c->resize(parentWidth - 2 * c->x(), c->height());
  }
}

void TFormManager::StretchGraficControls(const QList<QWidget*>& ControlArray, int DefaulLeftBorder) {
  for (QWidget* c : ControlArray) {
    if (!c || !c->parentWidget()) return;
    const int parentWidth = c->parentWidget()->width();
    // The same choice as in StretchControls, but with the limits 16 and 42 and the mirrored case
    // first. In a parent 400 wide, a control at x 10 and 370 wide gets 380; at 350 wide with
    // DefaulLeftBorder 20 it gets 370.
    if (c->x() < 16 && parentWidth - 42 < c->width())
      c->resize(parentWidth - 2 * c->x(), c->height());
    else
      c->resize(parentWidth - DefaulLeftBorder - c->x(), c->height());
  }
}

// --- window styles

void TFormManager::CheckStayOnTopMode(QWidget* aForm, bool Local, const QString& IniFileName) {
  if (!aForm) return;
  try {
    TFileRegistry registry(aForm, Local, false, IniFileName, -1, true, true);
    // A missing entry reads as false, and ElseMDI is false too, so this call can pin the window on
    // top but does not undo that style.
    if (registry.ReadBool(QStringLiteral("StayOnTop"), false)) CheckStayOnTopModeEx(aForm, true, false);
  } catch (...) {
    // A settings file that cannot be read leaves the window as it is.
  }
}

// With both flags false the window keeps its style and border. The style and its border are set as
// a pair, in the same order as in ToggleWindowFormStyle.
void TFormManager::CheckStayOnTopModeEx(QWidget* aForm, bool StayOnTop, bool ElseMDI) {
  if (!aForm) return;
  if (StayOnTop) {
    SetFormStyle(aForm, TFormStyle::fsStayOnTop);
    SetFormBorderStyle(aForm, TFormBorderStyle::bsSizeToolWin);
  } else if (ElseMDI) {
    SetFormStyle(aForm, TFormStyle::fsMDIChild);
    SetFormBorderStyle(aForm, TFormBorderStyle::bsSingle);
  }
}

void TFormManager::ToggleWindowFormStyle(QWidget* aForm) {
  if (!aForm) return;
  // Any style other than stay-on-top turns into stay-on-top. The way back leads to fsMDIChild with
  // a sizeable border, whatever style the window had before the first toggle.
  if (FormStyle(aForm) == TFormStyle::fsStayOnTop) {
    SetFormStyle(aForm, TFormStyle::fsMDIChild);
    SetFormBorderStyle(aForm, TFormBorderStyle::bsSizeable);
  } else {
    SetFormStyle(aForm, TFormStyle::fsStayOnTop);
    SetFormBorderStyle(aForm, TFormBorderStyle::bsSizeToolWin);
  }
}

void TFormManager::CheckCanMDI(QWidget* aForm, TFormStyle AlternateFormStyle) {
  if (aForm && FormStyle(aForm) == TFormStyle::fsMDIChild) SetFormStyle(aForm, AlternateFormStyle);
}

void TFormManager::SetMDIMainFormColor(QWidget* aForm, const QColor& aColor) {
  if (!aForm) return;
  QPalette palette = aForm->palette();
  palette.setColor(QPalette::Window, aColor);
  aForm->setPalette(palette);
  // A child widget paints its palette's Window colour only with this flag set; a top-level window
  // fills its background anyway.
  aForm->setAutoFillBackground(true);
  // Shrinking and restoring the window makes it repaint everything in the new colour.
  const QSize size = aForm->size();
  aForm->resize(3, 3);
  // Lets the small size take effect before the old one returns. Pending events of the whole
  // program run here, so other handlers may be called in the middle of this method.
  QCoreApplication::processEvents();
  aForm->resize(size);
}

// --- keys

void TFormManager::HandleStrgTab(bool& Handled) {
  // One key state decides the direction for both the pages and the windows below.
  const bool back = IsKeyDown(16);
  // Climbs from the focused control to the nearest page control. If that one has a single page or
  // none, the search ends there and the window branch takes over; outer page controls are not
  // tried.
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
    auto* pages = qobject_cast<QTabWidget*>(w);
    if (!pages) continue;
    const int count = pages->count();
    if (count > 1) {
      // The step wraps at both ends: with 3 pages, forward from index 2 goes to 0 and back from 0
      // goes to 2.
      const int at = pages->currentIndex();
      // Setting the page raises the page control's change notice.
      pages->setCurrentIndex(back ? (at <= 0 ? count - 1 : at - 1) : (at >= count - 1 ? 0 : at + 1));
      Handled = true;
      return;
    }
    break;
  }
  QWidget* active = QApplication::activeWindow();
  // Handled keeps the caller's value on this path, so the key can still be treated elsewhere.
  if (!active || FormStyle(active) != TFormStyle::fsStayOnTop) return;
  QList<QWidget*> windows;
  for (QWidget* form : FormRegistry::Forms())
    if (form->isVisible() || form == active) windows.append(form);
  const int at = int(windows.indexOf(active));
  // The active window may be one that the form registry does not hold; then there is no place to
  // count from.
  if (at < 0) return;
  const int n = int(windows.size());
  // Going back adds n - 1 instead of subtracting 1, which keeps the value before the modulo from
  // turning negative: with 3 windows, index 0 gives (0 + 2) % 3 = 2. A lone window is its own
  // successor.
  QWidget* next = windows[(at + (back ? n - 1 : 1)) % n];
  next->raise();
  next->activateWindow();
  Handled = true;
}

// --- fonts

void TFormManager::SetDefaultFormDesign(QWidget* aForm) {
  if (!aForm || !ApplicationFonts) return;
  QList<QWidget*> controls;
  collectControls(aForm, controls);
  for (QWidget* c : controls) {
    // The try block sits inside the loop so that one control's exception does not leave the
    // remaining controls without their fonts.
    try {
      if (c->objectName() == QLatin1String("HelpWindow")) continue;
      // The tree is recognised by its class name as text, which works without its type being
      // declared here. Skipped controls get no font role at all.
      if (c->inherits("TVirtualStringTree") || qobject_cast<QFileDialog*>(c)) continue;
      if (qobject_cast<QLabel*>(c) || qobject_cast<QGroupBox*>(c) || qobject_cast<QCheckBox*>(c))
        applyFont(c, ApplicationFonts->FormularLabelControlsFont());
      else if (qobject_cast<TBitBtnEx*>(c))
        applyFont(c, ApplicationFonts->ButtonFont());
      else
        applyFont(c, ApplicationFonts->FormularEditControlsFont());
    } catch (const std::exception& e) {
      reportException("TFormManager.SetDefaultFormDesign", e);
    }
  }
}

void TFormManager::SetControlsBold(QWidget* aForm) {
  if (!aForm) return;
  QList<QWidget*> controls;
  collectControls(aForm, controls);
  for (QWidget* c : controls) {
    try {
      // Works from the control's current font, so family and size stay and the weight alone
      // changes.
      if (!isEditKind(c) || !vcl::PropManager->PropertyExists(c, QStringLiteral("Font"))) continue;
      QFont font = c->font();
      font.setBold(true);
      // The cast gives null for everything but a QTextEdit, and a blocker on null blocks nothing,
      // so other controls keep emitting their signals.
      const QSignalBlocker quiet(qobject_cast<QTextEdit*>(c));
      c->setFont(font);
    } catch (const std::exception& e) {
      reportException("TFormManager.SetControlsBold", e);
    }
  }
}

// --- others

void TFormManager::CreateQuickHelpAction(QObject* Sender, TActionList* ActionList, TActionEvent OnExecute) {
  // The QPointer falls back to null when the action is destroyed, so a later call can then make a
  // new one.
  if (actQuickHelp || !ActionManager) return;
  actQuickHelp = ActionManager->CreateQuickHelpAction(Sender, ActionList, std::move(OnExecute));
}

// The class itself passes the inherits test as well as its subclasses. The template overload
// relies on this test when it casts the result without checking it again.
QWidget* TFormManager::FindForm(const QMetaObject& FormClass) const {
  for (QWidget* form : FormRegistry::Forms())
    if (form->metaObject()->inherits(&FormClass)) return form;
  return nullptr;
}

// A modal dialog that is currently hidden does not count, nor does null.
bool TFormManager::IsModal(const QWidget* aForm) const {
  return aForm && aForm->isVisible() && aForm->isModal();
}

QGroupBox* TFormManager::CreateFormControlCenterGroupBox(QWidget* aForm, const QList<TActionEx*>& ActionList,
                                                         QWidget* MoveTopComponent, QGroupBox* ExistParent,
                                                         TMenuNotifyEvent OnPopupMenuBottomBarPopup,
                                                         bool ShowDefaultButtons) {
  if (!aForm) return nullptr;
  const int clientWidth = aForm->width();
  const int clientHeight = aForm->height();
  // On a 600 x 400 form this component gets the rectangle (12, 12, 576, 329) and ends at y 341.
  // The bar starts at 400 - 51 = 349, which leaves 8 pixels between them.
  if (MoveTopComponent)
    SetVclBounds(MoveTopComponent, QRect(BarBorder, BarBorder, clientWidth - 2 * BarBorder,
                                         clientHeight - BarBorder - BarBorder - 47));

  QGroupBox* bar = ExistParent ? ExistParent : new QGroupBox(aForm);
  // The old children are deleted at once, not later, so the tab order at the end sees the new
  // buttons alone. This also removes whatever else an ExistParent held.
  qDeleteAll(bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  if (bar->parentWidget() != aForm) bar->setParent(aForm);
  bar->setFont(QApplication::font());
  SetVclBounds(bar, QRect(BarBorder, clientHeight - BarBottom, clientWidth - 2 * BarBorder, BarHeight));
  // Tied to the left, right and bottom edges, the bar widens with the form and stays at its foot.
  SetVclAnchors(bar, TAnchors(akLeft) | akRight | akBottom);
  // Qt hides a widget when it gets a new parent, and a child added to a visible form starts
  // hidden, so the bar must be shown explicitly.
  bar->show();

  QMenu* menu = bottomBarMenu(aForm);
  MenuManager->ClearPopupMenuItems(aForm, menu, false);
  SetVclPopupMenu(bar, menu);
  // Without a handler the menu gets no entries from here and the buttons get no popup menu.
  const bool withMenu = bool(OnPopupMenuBottomBarPopup);
  TMenuItemEx* parentItem = nullptr;
  if (withMenu) {
    // Items without an action start disabled; these carry the handler, so they are enabled.
    parentItem = MenuManager->CreatePopupMenuItem(aForm, menu, nullptr, nullptr, Gw(LibL, 514));
    parentItem->setEnabled(true);
    setHint(parentItem, Gw(LibL, 514));
    parentItem->ImageIndex = iiOptionen;
    TMenuItemEx* item = MenuManager->CreatePopupMenuItem(aForm, menu, parentItem, nullptr, Gw(LibL, 515));
    setHint(item, Gw(LibL, 516));
    item->ImageIndex = iiForm;
    // The fixed item carries Tag 1, while the items made per action carry their action in aObject;
    // all of them call the same handler.
    item->Tag = 1;
    item->OnClick = OnPopupMenuBottomBarPopup;
    item->setEnabled(true);
  }

  // A list given by the caller is used as it stands, and the actions' bar flags are neither read
  // nor changed. Only an empty list makes the form's own actions the source and adds their check
  // items to the menu.
  QList<TActionEx*> actions = ActionList;
  if (actions.isEmpty()) {
    for (TActionEx* action : aForm->findChildren<TActionEx*>(Qt::FindDirectChildrenOnly)) {
      if (withMenu && action->CanShowInBottomBar) {
        TMenuItemEx* item =
            MenuManager->CreatePopupMenuItem(aForm, menu, parentItem, nullptr, action->text());
        item->setCheckable(true);
        item->setChecked(action->ShowInBottomBar);
        setHint(item, action->toolTip());
        item->ImageIndex = action->ImageIndex;
        item->aObject = action;
        item->OnClick = OnPopupMenuBottomBarPopup;
        item->setEnabled(true);
      }
      // Here the default flag decides. An action left out loses ShowInBottomBar, so a later build
      // without ShowDefaultButtons leaves it out too.
      if (ShowDefaultButtons) {
        if (action->DefaultShowInBottomBar)
          actions.append(action);
        else
          action->ShowInBottomBar = false;
      } else if (action->ShowInBottomBar) {
        actions.append(action);
      }
    }
  }

  // leftRun is the next free x from the left, rightRun the free edge from the right. On a bar 576
  // wide they start at 8 and 568. A Cancel button of 96 + 8 = 104 goes to x 464 and moves rightRun
  // to 460; an OK button of 96 then goes to x 364.
  int leftRun = BarEndSpace;
  int rightRun = bar->width() - BarEndSpace;
  const QString word163 = Gw(LibL, 163);
  for (TActionEx* action : actions) {
    if (!action) {
      // A null entry widens the left run alone; the right run has no such gaps.
      leftRun += BarEndSpace;
      continue;
    }
    auto* button = new TBitBtnEx(bar);
    if (withMenu) SetVclPopupMenu(button, menu);
    const TActionList* list = TActionList::Of(action);
    VclImageList* images = list ? list->Images : nullptr;
    button->SetImageList(images);
    button->SetImageIndex(action->ImageIndex);
    button->setToolTip(action->toolTip());
    // Centred, then lowered by 1 pixel with themes or 2 without: a button 25 high in the bar of 41
    // sits at y 9 or 10.
    const int top = (bar->height() - button->height()) / 2 + (ThemesActive ? 1 : 2);
    int width = action->ExtraWidth > 0 ? action->ExtraWidth : BarDefaultButtonWidth;
    // A button without an image needs less room: the default of 96 shrinks to 78.
    if (action->ImageIndex < 0) width -= 18;
    const bool quickHelp = action == actQuickHelp;
    if (quickHelp) width = 20;
    const QString caption = action->text();
    // The side is decided by comparing captions, by tag 99 or by being the quick-help action.
    // Buttons on the right are laid from the edge inward, so the first such action in the list
    // ends up outermost.
    const bool standard = caption == capClose || caption == capTake || caption == capOk ||
                          caption == capCancel || componentTag(action) == 99 || caption == word163 ||
                          quickHelp;
    if (!standard) {
      // Widened to fit the caption, measured without its hotkey mark: a caption of 120 pixels
      // needs 153, so it exceeds the default of 96.
      width = qMax(width, button->fontMetrics().horizontalAdvance(TMenuManager::DeleteHotkey(caption)) + 33);
      SetVclBounds(button, QRect(leftRun, top, width, button->height()));
      leftRun += width + BarButtonGap;
    } else {
      if (caption != capOk) width += 8;
      SetVclBounds(button, QRect(rightRun - width, top, width, button->height()));
      // The right anchor keeps the button at the edge when the bar widens, and the tab order below
      // sorts by it.
      SetVclAnchors(button, TAnchors(akTop) | akRight);
      rightRun -= width + BarButtonGap;
    }
    button->SetAction(action);
    // The glyph made below holds the image four times side by side, hence the count of 4. Without
    // an image list or with an index out of range the glyph stays null and is not set.
    button->SetNumGlyphs(4);
    QImage glyph;
    ImageManager->DrawImageListBitmapToBitBtn(&glyph, images, action->ImageIndex);
    if (!glyph.isNull()) button->SetGlyph(glyph);
    button->show();
  }

  // The children come in the order they were made, which runs against the layout for the
  // right-hand buttons, so they are sorted by position first.
  QList<QWidget*> controls = bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  if (controls.size() > 1) {
    // Right-anchored controls follow all others.
    const auto key = [](const QWidget* W) {
      // A right-hand button at x 364 gets the key 36400 and so follows a left-hand one at x 108.
      // The 64-bit product cannot overflow.
      return qint64(W->x()) * (VclAnchors(W).testFlag(akRight) ? 100 : 1);
    };
    std::stable_sort(controls.begin(), controls.end(),
                     [&key](const QWidget* A, const QWidget* B) { return key(A) < key(B); });
    for (qsizetype i = 1; i < controls.size(); ++i) QWidget::setTabOrder(controls[i - 1], controls[i]);
  }
  return bar;
}
