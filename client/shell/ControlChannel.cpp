/*
 * Answers one-line text requests on a local socket with JSON snapshots of the running user
 * interface. OpenFromEnvironment checks the socket's folder, listens and connects each client's
 * incoming lines to Answer, which splits off the command and calls the matching builder of the
 * unnamed namespace. The builders read the program's global form and view pointers and Qt's widget
 * tree afresh for each request and keep nothing between requests. A part that does not exist at
 * that moment is left out or comes back empty, so a caller must expect missing keys.
 */
#include "ControlChannel.h"

#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>

#include "FMXForm.h"
#include "FmxControl.h"
#include "FmxImageList.h"
#include "FmxShapes.h"
#include "InfoPanelsMultiList.h"
#include "InfoPanelsUtils.h"
#include "KontakteTblUtils.h"
#include "MainFrm.h"
#include "MenuManager.h"
#include "TreeBarUtils.h"
#include "ViewInterfaces.h"
#include "ViewKontakteUtils.h"

namespace {

QJsonObject RectJson(const QRect& R) {
  return QJsonObject{{QStringLiteral("x"), R.x()},
                     {QStringLiteral("y"), R.y()},
                     {QStringLiteral("w"), R.width()},
                     {QStringLiteral("h"), R.height()}};
}

// The control's rectangle on the screen; an item (a painted list row) is placed through the
// widget of the FMX form it belongs to.
QRect GlobalRect(const FmxControl* Control) {
  // A null control gives the empty rectangle, which RectJson writes as four zeros.
  if (!Control) return {};
  if (QWidget* w = Control->Widget()) return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
  // A control without a widget borrows the nearest ancestor that has one, but only to find the
  // window: AbsoluteRect is taken as relative to that window. With the window's origin at (100,
  // 50) on the screen, a row at (10, 40) sized 200 x 24 comes out at (110, 90) with the same size.
  for (const FmxControl* up = Control->ParentControl(); up; up = up->ParentControl()) {
    if (QWidget* w = up->Widget()) {
      const QRectF r = Control->AbsoluteRect();
      return QRect(w->window()->mapToGlobal(r.topLeft().toPoint()), r.size().toSize());
    }
  }
  return {};
}

QRect GlobalRect(const QWidget* W) {
  return W ? QRect(W->mapToGlobal(QPoint(0, 0)), W->size()) : QRect();
}

bool ShownOnScreen(const QWidget* W) {
  // isVisible() stays true for a widget that another window covers, so this means "not hidden"
  // rather than "actually seen".
  return W && W->isVisible() && W->window()->isVisible();
}

void AddButtons(TFloatButtons* List, int Level, QJsonArray& Out) {
  if (!List) return;
  // The tree is written flat, each button directly followed by its children one level deeper:
  // levels 0, 1, 1, 0 mean that the second and third entries belong to the first. Children of a
  // collapsed button are listed too; "expanded" and "shown" tell them apart.
  for (int i = 0; i < List->Count(); ++i) {
    TFloatButton* b = List->GetItem(i);
    QJsonObject o{{QStringLiteral("caption"), b->Caption},
                  {QStringLiteral("id"), QString::fromUtf8(b->ID())},
                  {QStringLiteral("right"), b->RightCaption},
                  {QStringLiteral("level"), Level},
                  {QStringLiteral("expanded"), b->Expanded()}};
    // A button without a caption label has no "bold", "shown" or "rect" key.
    if (b->LabelCaption) {
      o.insert(QStringLiteral("bold"), b->LabelCaption->Font().bold());
      o.insert(QStringLiteral("shown"), ShownOnScreen(b->LabelCaption));
      // The cast selects the QWidget overload of GlobalRect.
      o.insert(QStringLiteral("rect"), RectJson(GlobalRect(static_cast<QWidget*>(b->LabelCaption.data()))));
    }
    if (b->RightLabelCaption) o.insert(QStringLiteral("rightShown"), b->RightLabelCaption->Text());
    Out.append(o);
    AddButtons(b->FloatButtons, Level + 1, Out);
  }
}

// The line edits and item views below a widget, as a user sees them.
void AddContents(QWidget* Root, QJsonObject& Out) {
  QJsonArray edits, tables;
  // findChildren descends through the whole object tree, so the contents of a visible child window
  // also appear under its parent window.
  for (QLineEdit* e : Root->findChildren<QLineEdit*>()) {
    if (!ShownOnScreen(e)) continue;
    edits.append(QJsonObject{{QStringLiteral("text"), e->text()},
                             {QStringLiteral("focus"), e->hasFocus()},
                             {QStringLiteral("rect"), RectJson(GlobalRect(e))}});
  }
  for (QAbstractItemView* v : Root->findChildren<QAbstractItemView*>()) {
    if (!ShownOnScreen(v) || !v->model()) continue;
    const QAbstractItemModel* m = v->model();
    QJsonArray rows;
    // Rows come from the model, so those scrolled out of sight are included, but only the top
    // level of a tree model. Two rows of three columns give two arrays of three strings.
    for (int r = 0; r < m->rowCount(); ++r) {
      QJsonArray cells;
      for (int c = 0; c < m->columnCount(); ++c) cells.append(m->index(r, c).data().toString());
      rows.append(cells);
    }
    tables.append(
        QJsonObject{{QStringLiteral("rows"), rows}, {QStringLiteral("rect"), RectJson(GlobalRect(v))}});
  }
  Out.insert(QStringLiteral("edits"), edits);
  Out.insert(QStringLiteral("tables"), tables);
}

QJsonObject Sidebar() {
  QJsonObject out;
  TFireMonkeyForm* form = FireMonkeyForm;
  // Without a form or its bar the answer is an empty object, not an error.
  if (!form || !form->FloatBar) return out;
  QJsonArray buttons, footer;
  AddButtons(form->FloatBar->FloatButtons, 0, buttons);
  AddButtons(form->FloatBar->FooterButtons, 0, footer);
  out.insert(QStringLiteral("buttons"), buttons);
  out.insert(QStringLiteral("footer"), footer);
  if (form->ImageServiceConnected) out.insert(QStringLiteral("lamp"), form->ImageServiceConnected->Hint());
  return out;
}

QJsonObject View() {
  QJsonObject out;
  const struct {
    const char* Name;
    IView* View;
  } views[] = {{"E-Mails", ViewMails},       {"Kalender", ViewKalender},
               {"Kontakte", ViewKontakte},   {"Einstellungen", ViewEinstellungen},
               {"Protokoll", ViewProtokoll}, {"Dienst", ViewService},
               {"IMAP-Jobs", ViewIMAPJobs}};
  // The first pointer that is set counts as the live view and ends the search, so the order of the
  // table decides if several are set.
  for (const auto& v : views) {
    if (!v.View) continue;
    out.insert(QStringLiteral("name"), QString::fromUtf8(v.Name));
    if (QObject* o = v.View->AsObject())
      out.insert(QStringLiteral("class"), QString::fromLatin1(o->metaObject()->className()));
    if (QWidget* frame = v.View->Frame()) AddContents(frame, out);
    break;
  }
  // The contacts view paints its rows: their names in list order.
  if (auto* kontakte = dynamic_cast<TViewKontakte*>(ViewKontakte);
      kontakte && kontakte->MultiList && Kontakte) {
    QJsonArray names;
    TMultiItems* rows = kontakte->MultiList->MultiItems;
    for (int i = 0; rows && i < rows->Count(); ++i) {
      // The row's TagString carries the contact's ID. An ID that is no longer found adds an empty
      // name instead of being skipped, so index i here stays row i of the list.
      const TKontakt* k = Kontakte->KontaktOfID(rows->GetItem(i)->TagString.toLatin1());
      names.append(k ? k->Anzeigename() : QString());
    }
    out.insert(QStringLiteral("rows"), names);
  }
  return out;
}

QJsonObject Windows() {
  QJsonArray list;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    QJsonObject o{{QStringLiteral("class"), QString::fromLatin1(w->metaObject()->className())},
                  {QStringLiteral("name"), w->objectName()},
                  {QStringLiteral("title"), w->windowTitle()},
                  {QStringLiteral("modal"), w == QApplication::activeModalWidget()},
                  {QStringLiteral("active"), w == QApplication::activeWindow()},
                  {QStringLiteral("window"), QString::number(w->winId())},
                  {QStringLiteral("rect"), RectJson(GlobalRect(w))}};
    AddContents(w, o);
    list.append(o);
  }
  return QJsonObject{{QStringLiteral("windows"), list}};
}

QJsonObject Popup() {
  QJsonArray rows;
  TFireMonkeyForm* form = FireMonkeyForm;
  // A hidden or missing popup gives an empty "rows" array, the same answer as a popup without
  // items.
  if (form && form->PopupForm && form->PopupForm->isVisible() && form->ListPanelPopupForm) {
    TInfoItems* items = form->ListPanelPopupForm->InfoItems;
    for (int i = 0; items && i < items->Count(); ++i) {
      TInfoItem* item = items->GetItem(i);
      rows.append(QJsonObject{{QStringLiteral("caption"), item->Caption},
                              {QStringLiteral("rect"), RectJson(GlobalRect(item->Rectangle.data()))}});
    }
  }
  return QJsonObject{{QStringLiteral("rows"), rows}};
}

QJsonObject Tray(TfrmMain* Main) {
  QJsonObject out;
  // Qt's X11 tray widget has no public class, so it is recognised by its class name. Where no such
  // widget exists "icon" is missing, while "shown" is still reported if there is a main window.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QSystemTrayIconSys") && w->isVisible())
      out.insert(QStringLiteral("icon"), QString::number(w->winId()));
  if (Main) {
    out.insert(QStringLiteral("shown"), Main->TrayIconShown());
    QMenu* menu = Main->PopupMenuTaskbar;
    if (menu && menu->isVisible()) {
      QJsonArray entries;
      // Action geometry is relative to the menu, so its corner is mapped to the screen while its
      // size is kept. Separators appear as "-", which keeps the entries in menu order.
      for (QAction* a : menu->actions())
        entries.append(QJsonObject{
            {QStringLiteral("text"), a->isSeparator() ? QStringLiteral("-") : a->text()},
            {QStringLiteral("rect"), RectJson(QRect(menu->mapToGlobal(menu->actionGeometry(a).topLeft()),
                                                    menu->actionGeometry(a).size()))}});
      out.insert(QStringLiteral("menu"), entries);
    }
  }
  return out;
}

}  // namespace

TControlChannel::TControlChannel(std::function<TfrmMain*()> MainWindow, QObject* Parent)
    : QObject(Parent), FMainWindow(std::move(MainWindow)) {}

// Defined here because the unique_ptr member needs the complete QLocalServer, which the header
// only declares.
TControlChannel::~TControlChannel() = default;

bool TControlChannel::OpenFromEnvironment() {
  const QString path = qEnvironmentVariable(EnvironmentVariable);
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  // Only in a folder of this user's that nobody else may enter.
  const QFileInfo folder(info.absolutePath());
  if (!info.isAbsolute() || !folder.isDir() || folder.ownerId() != uint(::getuid()) ||
      (folder.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther | QFile::WriteGroup)))
    return false;
  // Kept for "shot", which writes its pictures beside the socket.
  FFolder = info.absolutePath();
  FServer = std::make_unique<QLocalServer>();
  // Socket options take effect only when they are set before listen().
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket file left behind by a run that ended abnormally would make listen() fail, so it is
  // removed first.
  QLocalServer::removeServer(path);
  if (!FServer->listen(path)) {
    FServer.reset();
    return false;
  }
  connect(FServer.get(), &QLocalServer::newConnection, this, [this] {
    // Takes all waiting connections, since several may be pending by the time the signal is
    // handled.
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
      // Frees a client's socket when it disconnects; otherwise it would stay until its parent, the
      // server, is destroyed.
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      // Capturing this holds because the sockets are children of the server, which the channel
      // owns. An incomplete line stays buffered until its line end arrives, and two requests
      // arriving together get two answers in the same order.
      connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        while (socket->canReadLine()) socket->write(Answer(socket->readLine().trimmed()) + '\n');
      });
    }
  });
  return true;
}

QByteArray TControlChannel::Answer(const QByteArray& Request) {
  // Splits at the first space: "shot a.png" gives the command "shot" and the argument "a.png",
  // while "view" leaves the argument empty.
  const int space = Request.indexOf(' ');
  const QByteArray command = space < 0 ? Request : Request.left(space);
  const QString argument = space < 0 ? QString() : QString::fromUtf8(Request.mid(space + 1));
  QJsonObject out;
  if (command == "sidebar") {
    out = Sidebar();
  } else if (command == "view") {
    out = View();
  } else if (command == "windows") {
    out = Windows();
  } else if (command == "popup") {
    out = Popup();
  } else if (command == "tray") {
    out = Tray(FMainWindow ? FMainWindow() : nullptr);
  } else if (command == "shot") {
    // The name may hold no slash and no dot except that of the ending: "start_1.png" passes,
    // "../a.png" gives "saved": false. The check comes first in the condition, so a refused name
    // never reaches the screen grab.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_-]+\\.png$"));
    QScreen* screen = QGuiApplication::primaryScreen();
    const bool ok = name.match(argument).hasMatch() && screen &&
                    screen->grabWindow(0).save(QDir(FFolder).filePath(argument), "PNG");
    out.insert(QStringLiteral("saved"), ok);
  } else {
    out.insert(QStringLiteral("error"), QStringLiteral("unknown request"));
  }
  // The compact form contains no line breaks, and those inside strings are escaped, so an answer
  // always fits on one line as the protocol requires.
  return QJsonDocument(out).toJson(QJsonDocument::Compact);
}
