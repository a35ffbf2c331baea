// The small VCL utilities: clipboard, key state and synthetic mouse input, the VCL manager
// with the text form of widget trees, rounded controls and the theme flag.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

#include "ClipboardUtils.h"
#include "DialogAnswers.h"
#include "FormRegistry.h"
#include "RoundedControlsUtils.h"
#include "ThemeUtils.h"
#include "VclUtils.h"

TEST(Clipboard, SetFilesPutsTheNamesAsUrlsInOrder) {
  // The names are separated by line breaks, so the blank in "a b.txt" does not split it. They are
  // not in alphabetical order, which would reveal any sorting.
  ClipboardManager->SetFiles(QStringLiteral("/tmp/b.txt\r\n/tmp/a b.txt"));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt")),
                                       QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt"))}));
  EXPECT_EQ(ClipboardManager->GetFiles(),
            (QStringList{QStringLiteral("/tmp/b.txt"), QStringLiteral("/tmp/a b.txt")}));

  // No 260-character limit here.
  const QString longName = QStringLiteral("/tmp/") + QString(300, u'x');
  // The line break at the end must not produce a second, empty name.
  ClipboardManager->SetFiles(longName + QStringLiteral("\r\n"));
  EXPECT_EQ(ClipboardManager->GetFiles(), QStringList{longName});
}

TEST(Clipboard, GetFilesWithoutAFileListIsEmpty) {
  QGuiApplication::clipboard()->clear();
  EXPECT_TRUE(ClipboardManager->GetFiles().isEmpty());
  // Plain text does not count as a file list, even when it reads like a path.
  QGuiApplication::clipboard()->setText(QStringLiteral("/tmp/a.txt"));
  EXPECT_TRUE(ClipboardManager->GetFiles().isEmpty());
}

// Uses its own manager instead of the shared ClipboardManager, so that joining and leaving the
// chain starts from a known state.
TEST(Clipboard, RawDataUnderItsFormatNumberAndTheViewerChain) {
  TClipboardManager m;
  // -1 marks a manager that is not in the chain. Initialisize() replaces it and UnInitialisize()
  // brings it back.
  EXPECT_EQ(m.NextInChain, -1);
  int changes = 0;
  m.OnClipboardChange = [&] { ++changes; };
  m.Initialisize(42);
  EXPECT_EQ(m.ApplicationHandle, 42u);
  EXPECT_NE(m.NextInChain, -1);
  // The zero in the middle shows that the given length counts: reading up to the first zero would
  // keep only "a" instead of all 3 bytes.
  const char bytes[] = {'a', '\0', 'b'};
  m.PutInClipboard(49161, bytes, 3);
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(TClipboardManager::MimeTypeOfFormat(49161)),
            QByteArray(bytes, 3));
  // At least one notice is required, but no exact number, since one write may be reported more
  // than once.
  EXPECT_GE(changes, 1);
  m.UnInitialisize();
  EXPECT_EQ(m.NextInChain, -1);
  EXPECT_TRUE(m.MemberHandle.isEmpty());
  // The counter is remembered after leaving, so that the next clipboard change can be shown to go
  // unnoticed.
  const int seen = changes;
  SetClipboardText(QStringLiteral("nach dem Austritt"));
  EXPECT_EQ(changes, seen);  // out of the chain: no more notices
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("nach dem Austritt"));
  m.PutOwnData(QStringLiteral("x"), QStringLiteral("y"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("nach dem Austritt"));
}

// Follows keys through press and release events sent to the edit: 17 answers for Ctrl and 65 for
// A. Both are released again at the end, since IsKeyDown() is not tied to this edit and a key left
// down could show up in later tests.
TEST(KeyState, CtrlWhileHeldAndAfterRelease) {
  QLineEdit edit;
  edit.show();
  EXPECT_FALSE(IsKeyDown(17));
  QTest::keyPress(&edit, Qt::Key_Control);
  EXPECT_TRUE(IsKeyDown(17));
  // A is pressed while Ctrl is held, so two keys are down at once, and 65 must be reported even
  // with a modifier.
  QTest::keyPress(&edit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(IsKeyDown(65));
  QTest::keyRelease(&edit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_FALSE(IsKeyDown(65));
  QTest::keyRelease(&edit, Qt::Key_Control);
  EXPECT_FALSE(IsKeyDown(17));
}

TEST(MouseInput, ClickAndMoveReachOurWidgetUnderThePoint) {
  QWidget window;
  window.setGeometry(100, 100, 200, 100);
  QPushButton button(QStringLiteral("Los"), &window);
  button.setGeometry(10, 10, 80, 30);
  window.show();
  // The click looks for a widget at a point on the screen, so the window must really be visible
  // first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QSignalSpy clicked(&button, &QPushButton::clicked);
  // MouseClickAt() takes screen coordinates, hence the conversion from the button's own.
  const QPoint centre = button.mapToGlobal(button.rect().center());
  MouseClickAt(centre.x(), centre.y(), true);
  // The click is posted, not delivered at once, so the events must run before the signal is
  // counted.
  QCoreApplication::processEvents();
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(QCursor::pos(), centre);
  MouseClickAt(centre.x(), centre.y(), false);  // the right button clicks no button
  QCoreApplication::processEvents();
  EXPECT_EQ(clicked.count(), 1);
  MouseMoveTo(5, 5);
  EXPECT_EQ(QCursor::pos(), QPoint(5, 5));
  // The window starts at 100,100, so this point lies outside it.
  MouseClickAt(5, 5, true);  // none of ours there: nothing is posted
  QCoreApplication::processEvents();
  EXPECT_EQ(clicked.count(), 1);
}

namespace {

// Builds the form that several tests share. The caller owns the result; the children belong to the
// form and are deleted with it. The properties cover the kinds the text form has to write: text,
// number, boolean, enumeration, set and rectangle.
QWidget* smallTree() {
  auto* form = new QWidget;
  form->setObjectName(QStringLiteral("frmKunde"));
  // Contains quotes, an umlaut and a character beyond Latin-1, so each rule for writing strings is
  // needed.
  form->setWindowTitle(QStringLiteral("Kunde 'Müller' \u20AC"));
  form->setGeometry(10, 20, 300, 200);
  auto* label = new QLabel(QStringLiteral("Name:"), form);
  label->setObjectName(QStringLiteral("lblName"));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setGeometry(5, 6, 70, 20);
  auto* edit = new QLineEdit(form);
  edit->setObjectName(QStringLiteral("edtName"));
  edit->setMaxLength(40);
  edit->setPlaceholderText(QStringLiteral("Nachname"));
  edit->setEchoMode(QLineEdit::Password);
  auto* check = new QCheckBox(QStringLiteral("aktiv"), form);
  check->setObjectName(QStringLiteral("chkAktiv"));
  check->setChecked(true);
  check->setEnabled(false);
  // A child that is no widget: the text form must include it, while ObjectCount() leaves it out.
  auto* timer = new QTimer(form);
  timer->setObjectName(QStringLiteral("tmrSave"));
  timer->setInterval(2500);
  timer->setSingleShot(true);
  return form;
}

}  // namespace

// First checks samples of the written text, then builds a second tree from it and compares the
// properties, and finally writes that tree again. Equal text at the end also covers properties
// that are not checked one by one.
TEST(ComponentText, RoundTripOfASmallWidgetTreeKeepsItsProperties) {
  std::unique_ptr<QWidget> form(smallTree());
  const QString text = VCLManager->ComponentToString(form.get());
  EXPECT_TRUE(text.startsWith(QStringLiteral("object frmKunde: QWidget\r\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("  object lblName: QLabel\r\n"))) << text.toStdString();
  // A set is written with the names of its members in brackets. Right alignment appears as
  // AlignTrailing because Qt gives AlignRight and AlignTrailing the same value.
  EXPECT_TRUE(text.contains(QStringLiteral("    alignment = [AlignTrailing, AlignVCenter]\r\n")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("    echoMode = Password\r\n"))) << text.toStdString();
  // Quotes inside a string are doubled. Characters outside ASCII stand outside the quotes as '#'
  // and their decimal code: ü is 252, and U+20AC is 8364.
  EXPECT_TRUE(text.contains(QStringLiteral("  windowTitle = 'Kunde ''M'#252'ller'' '#8364\r\n")))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("end\r\n")));

  // The caller owns the new tree. Its root has no parent, as checked below, so the unique_ptr is
  // the one to delete it.
  std::unique_ptr<QObject> back(VCLManager->StringToComponent(text));
  ASSERT_NE(back, nullptr);
  auto* f = qobject_cast<QWidget*>(back.get());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->parent(), nullptr);
  EXPECT_EQ(f->objectName(), QStringLiteral("frmKunde"));
  EXPECT_EQ(f->windowTitle(), form->windowTitle());
  EXPECT_EQ(f->geometry(), form->geometry());
  auto* label = f->findChild<QLabel*>(QStringLiteral("lblName"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("Name:"));
  EXPECT_EQ(label->alignment(), Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_EQ(label->geometry(), QRect(5, 6, 70, 20));
  auto* edit = f->findChild<QLineEdit*>(QStringLiteral("edtName"));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->maxLength(), 40);
  EXPECT_EQ(edit->placeholderText(), QStringLiteral("Nachname"));
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  auto* check = f->findChild<QCheckBox*>(QStringLiteral("chkAktiv"));
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(check->isChecked());
  EXPECT_FALSE(check->isEnabled());
  auto* timer = f->findChild<QTimer*>(QStringLiteral("tmrSave"));
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 2500);
  EXPECT_TRUE(timer->isSingleShot());
  // Written again, the tree gives the same text.
  EXPECT_EQ(VCLManager->ComponentToString(back.get()), text);
}

TEST(ComponentText, BrokenTextOrUnknownClassReadsAsNothing) {
  const char* const texts[] = {
      "",
      "object a: QWidget\r\n",                                   // no end
      "object a: TUnbekannt\r\nend\r\n",                         // class not known
      "object a: QWidget\r\n  windowTitle = 'offen\r\nend\r\n",  // string not closed
      "object a: QWidget\r\n  = 3\r\nend\r\n",
      "object a: QWidget\r\nend\r\nend\r\n",  // trailing text
  };
  // A broken text gives nullptr for the whole tree, even when its first part, as in the last row,
  // could be read.
  for (const char* t : texts) EXPECT_EQ(VCLManager->StringToComponent(QString::fromUtf8(t)), nullptr) << t;
  // Unknown properties are passed over.
  std::unique_ptr<QObject> o(VCLManager->StringToComponent(
      QStringLiteral("object a: QLabel\r\n  Farbe = 3\r\n  text = 'x'\r\nend")));
  // Farbe is no property of QLabel, yet the text after it is still set. The final "end" also needs
  // no line break.
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(static_cast<QLabel*>(o.get())->text(), QStringLiteral("x"));
}

TEST(VclManager, PageIndexNamesListsAndTimers) {
  QTabWidget tabs;
  for (int i = 0; i < 3; ++i) tabs.addTab(new QWidget, QString::number(i));
  // Starts on the last page so that the fall back to page 0 is visible. An index beyond the last
  // page and a negative one both lead there.
  tabs.setCurrentIndex(2);
  VCLManager->SetPageControlActivePageIndex(&tabs, 5);
  EXPECT_EQ(tabs.currentIndex(), 0);
  VCLManager->SetPageControlActivePageIndex(&tabs, 1);
  EXPECT_EQ(tabs.currentIndex(), 1);
  VCLManager->SetPageControlActivePageIndex(&tabs, -1);
  EXPECT_EQ(tabs.currentIndex(), 0);
  VCLManager->SetPageControlActivePageIndex(nullptr, 1);

  QStringList list{QStringLiteral("a"), QStringLiteral("b")};
  VCLManager->ChangeListItem(&list, 1, QStringLiteral("B"));
  // Index 2 is just behind the last item; the call must not append anything.
  VCLManager->ChangeListItem(&list, 2, QStringLiteral("C"));
  VCLManager->ChangeListItem(nullptr, 0, QStringLiteral("C"));
  EXPECT_EQ(list, (QStringList{QStringLiteral("a"), QStringLiteral("B")}));

  std::unique_ptr<QWidget> form(smallTree());
  EXPECT_EQ(VCLManager->ObjectCount(form.get()), 3);  // the timer is no control
  EXPECT_EQ(VCLManager->ObjectCount(form->findChild<QTimer*>()), 0);
  // The wanted name is taken, so a number is added to it.
  EXPECT_EQ(VCLManager->MakeNewComponentIncName(form.get(), QStringLiteral("edtName")),
            QStringLiteral("edtName1"));
  new QLabel(form->findChild<QCheckBox*>()->parentWidget());
  // Changes the first label found, lblName, to "Label1". Together with "label2" below, written in
  // small letters, the next free name is Label3. If case mattered, it would be Label2. The label
  // without a name takes no number.
  form->findChild<QLabel*>()->setObjectName(QStringLiteral("Label1"));
  auto* second = new QLabel(form.get());
  second->setObjectName(QStringLiteral("label2"));
  EXPECT_EQ(VCLManager->CreateObjectName(form.get(), QStringLiteral("Label")), QStringLiteral("Label3"));
  // Without a form no names are taken, so counting begins at 1.
  EXPECT_EQ(VCLManager->CreateObjectName(nullptr, QStringLiteral("Label")), QStringLiteral("Label1"));

  DialogAnswers answers;
  // The answer is prepared before the call that brings up the message, as there is no user to
  // close it.
  answers.AnswerOk();
  EXPECT_TRUE(VCLManager->IsNewComponentNameOk(form.get(), QStringLiteral("edtOrt")));
  EXPECT_TRUE(VCLManager->IsNewComponentNameOk(nullptr, QStringLiteral("edtName")));
  // Neither of the accepted names raised a message. "edtName" is taken in the form, but without a
  // form there is nothing to clash with.
  EXPECT_TRUE(answers.Asked().isEmpty());
  EXPECT_FALSE(VCLManager->IsNewComponentNameOk(form.get(), QStringLiteral("EDTNAME")));
  EXPECT_EQ(answers.Asked(), QStringList{QStringLiteral("Dieser Name ist bereits vergeben!")});

  QTimer* timer = form->findChild<QTimer*>();
  timer->start();
  // The timer was started just before, so being inactive afterwards can only come from this call.
  VCLManager->DisableAllTimer(form.get());
  EXPECT_FALSE(timer->isActive());
}

TEST(VclManager, ReleaseFocusAndGeometry) {
  // The QPointer turns null when the form is destroyed, which the end of the test relies on. It
  // does not delete the form; ReleaseAndNil() does.
  QPointer<QWidget> form = new QWidget;
  form->setGeometry(50, 60, 200, 100);
  auto* a = new QLineEdit(form);
  a->setGeometry(10, 10, 80, 20);
  auto* b = new QLineEdit(form);
  b->setGeometry(10, 40, 80, 20);
  form->show();
  QApplication::setActiveWindow(form);
  // Keyboard focus is given only in the active window, so the checks below would mean nothing
  // without this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  a->setFocus();
  // The result is relative to the form: on the screen b lies further right and down, since the
  // form stands at 50,60.
  EXPECT_EQ(VCLManager->GetScreenClient(b), QPoint(10, 40));

  // false moves on to the next control, from a to b, and true goes back. Events are processed
  // before each check so that a posted change of focus has arrived.
  VCLManager->NextFocusControl(form, false);
  QCoreApplication::processEvents();
  EXPECT_EQ(form->focusWidget(), b);
  VCLManager->NextFocusControl(form, true);
  QCoreApplication::processEvents();
  EXPECT_EQ(form->focusWidget(), a);

  VCLManager->ReFocus(form);
  EXPECT_EQ(form->focusWidget(), a);
  VCLManager->ReFocusEx(form);
  EXPECT_NE(QApplication::focusWidget(), a);
  a->setFocus();
  VCLManager->DeadFocus();
  EXPECT_NE(QApplication::focusWidget(), a);
  EXPECT_NE(QApplication::focusWidget(), b);
  EXPECT_EQ(VCLManager->ObjectCount(form), 2);  // the helper edits are gone

  // ReleaseAndNil() sets the variable it is given to nullptr. That is why plain pointers are
  // passed here, while the QPointer shows independently whether the form was destroyed.
  QWidget* variable = form;
  QLineEdit* notAForm = b;
  VCLManager->ReleaseAndNil(notAForm);  // a control is not a form: nothing happens
  EXPECT_EQ(notAForm, b);
  VCLManager->ReleaseAndNil(variable);
  EXPECT_EQ(variable, nullptr);
  EXPECT_TRUE(form.isNull());
  QCoreApplication::processEvents();
}

TEST(VclManager, FormAndControlUnderThePointerInCreationOrder) {
  QWidget first, second;
  // Both windows are registered as forms before the search. They stand side by side, from x 100
  // and from x 400 with a width of 200 each, so at most one is under the pointer.
  FormRegistry::Register(&first);
  FormRegistry::Register(&second);
  first.setGeometry(100, 100, 200, 200);
  second.setGeometry(400, 100, 200, 200);
  auto* panel = new QWidget(&second);
  panel->setGeometry(10, 10, 150, 150);
  auto* inner = new QPushButton(panel);
  inner->setGeometry(20, 20, 50, 30);
  first.show();
  second.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));

  QWidget* form = nullptr;
  QWidget* control = nullptr;
  QCursor::setPos(inner->mapToGlobal(QPoint(5, 5)));
  ASSERT_TRUE(VCLManager->GetVclFormAndControlOfPoint(form, control));
  EXPECT_EQ(form, &second);
  // The button lies in a panel, and the innermost control is returned, not the panel.
  EXPECT_EQ(control, inner);
  QCursor::setPos(first.mapToGlobal(QPoint(50, 50)));
  ASSERT_TRUE(VCLManager->GetVclFormAndControlOfPoint(form, control));
  EXPECT_EQ(form, &first);
  // The form is hit where it has no control. The variable still held the button from the search
  // before, so it must be overwritten.
  EXPECT_EQ(control, nullptr);
  QCursor::setPos(QPoint(5, 900));
  EXPECT_FALSE(VCLManager->GetVclFormAndControlOfPoint(form, control));
  // A miss also clears the form found last.
  EXPECT_EQ(form, nullptr);
}

TEST(VclManager, RichTextAsHtml) {
  QTextEdit edit;
  edit.setHtml(QStringLiteral("<b>fett</b>"));
  const QString html = VCLManager->CopyRichEditTextToString(&edit);
  EXPECT_TRUE(html.contains(QStringLiteral("fett")));
  // Qt writes bold text as a font-weight style, so the check looks for that and not for the tag
  // put in.
  EXPECT_TRUE(html.contains(QStringLiteral("font-weight")));
  EXPECT_EQ(VCLManager->CopyRichEditTextToString(nullptr), QString());
}

TEST(RoundedControls, ShapeFrameAndParentColour) {
  QWidget window;
  window.resize(200, 100);
  QPalette pal = window.palette();
  // An unusual colour, so that finding it again proves it came from this window.
  pal.setColor(QPalette::Window, QColor(10, 20, 30));
  window.setPalette(pal);
  auto* edit = new QLineEdit(&window);
  edit->setGeometry(20, 20, 100, 24);
  RoundControlManager->CreateReg(edit);
  EXPECT_FALSE(edit->mask().contains(QPoint(0, 0)));  // the corner is cut
  EXPECT_TRUE(edit->mask().contains(QPoint(50, 12)));

  // Starts as null, so the first call has to create the frame. The second call gets the existing
  // one and must reuse it.
  QWidget* box = nullptr;
  RoundControlManager->DrawRoundImage(edit, box);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->parentWidget(), &window);
  // The frame starts one pixel left of and above the edit at 20,20. With a width of 101 it ends at
  // x 120, as the edit does, and likewise at y 44.
  EXPECT_EQ(box->geometry(), QRect(19, 19, 101, 25));
  QWidget* same = box;
  RoundControlManager->DrawRoundImage(edit, box);
  EXPECT_EQ(box, same);
  EXPECT_EQ(RoundControlManager->RoundedControlParentColor(edit), QColor(10, 20, 30));
  window.show();
  const QImage image = box->grab().toImage();
  // Row 0 is the frame line, row 12 the middle of the box. Column 50 keeps clear of the round
  // corners.
  EXPECT_EQ(QColor(image.pixel(50, 0)), QColor(0xC0, 0xC0, 0xC0));  // frame
  EXPECT_EQ(QColor(image.pixel(50, 12)), QColor(10, 20, 30));       // parent colour inside

  QWidget plain;
  auto* inner = new QWidget(&plain);
  // The parent here is a plain widget inside another, with no palette of its own, and the expected
  // answer is the Base colour of the application.
  auto* deeper = new QLineEdit(inner);
  EXPECT_EQ(RoundControlManager->RoundedControlParentColor(deeper),
            QApplication::palette().color(QPalette::Base));
  QPointer<QWidget> frame = box;
  delete edit;
  // No event loop runs in the test, so deferred deletions have to be sent by hand. The frame must
  // vanish with its edit although it is a child of the window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(frame.isNull());
}

TEST(Themes, ActiveAfterInitialisize) {
  // The flag is global: this expects that nothing before has set it, and the last line resets it
  // for whatever runs later.
  EXPECT_FALSE(ThemesActive);
  ThemeHelper->Initialisize();
  EXPECT_TRUE(ThemesActive);
  ThemesActive = false;
}
