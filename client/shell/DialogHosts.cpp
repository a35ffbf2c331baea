/*
 * Implements the life cycle of dialog hosts and the search for open ones. A host registers itself
 * on construction, and event() records an accepted close and emits Closed, which ends the loop in
 * ShowModal. OpenDialogHosts leaves out closed hosts even while they still exist, and
 * FindDialogHost picks from its result.
 */
#include "DialogHosts.h"

#include <QEvent>
#include <QEventLoop>

#include "FormRegistry.h"

TDialogHostWindow::TDialogHostWindow(QWidget* ParentForm) : QWidget(ParentForm, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  FormRegistry::Register(this);
}

TDialogHostWindow::~TDialogHostWindow() = default;

bool TDialogHostWindow::event(QEvent* Event) {
  const bool result = QWidget::event(Event);
  // A refused close leaves the host open; an accepted one ends it, although it is freed later.
  if (Event->type() == QEvent::Close && Event->isAccepted() && !FClosed) {
    FClosed = true;
    emit Closed();
  }
  return result;
}

void TDialogHostWindow::BringToFront() {
  if (isMinimized())
    showNormal();
  else
    show();
  raise();
  activateWindow();
}

void TDialogHostWindow::ShowModal() {
  // A modal host is not freed on close: its opener releases it afterwards.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  connect(this, &TDialogHostWindow::Closed, &loop, &QEventLoop::quit);
  // Ends the loop as well if the host is deleted without closing; after exec() only the local loop
  // is touched.
  connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
  show();
  // A close during show() would quit a loop that is not yet running, and exec() would then wait
  // forever.
  if (!IsClosed()) loop.exec();
}

TDialogHostFactories& DialogHostFactories() {
  static TDialogHostFactories factories;
  return factories;
}

QList<TDialogHostWindow*> OpenDialogHosts(const char* ClassName) {
  QList<TDialogHostWindow*> hosts;
  for (QWidget* w : FormRegistry::Forms()) {
    auto* host = qobject_cast<TDialogHostWindow*>(w);
    // inherits() also accepts classes derived from ClassName.
    if (host && !host->IsClosed() && host->inherits(ClassName)) hosts.append(host);
  }
  return hosts;
}

TDialogHostWindow* FindDialogHost(const char* ClassName,
                                  const std::function<bool(TDialogHostWindow*)>& Match) {
  for (TDialogHostWindow* host : OpenDialogHosts(ClassName))
    if (!Match || Match(host)) return host;
  return nullptr;
}
