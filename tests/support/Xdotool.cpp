#include "Xdotool.h"

#include <QProcess>

QByteArray XdotoolOutput(const QStringList& Arguments, int TimeoutMs) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), Arguments);
  if (!p.waitForFinished(TimeoutMs)) {
    p.kill();
    p.waitForFinished(2000);
    return QByteArray();
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return QByteArray();
  QByteArray out = p.readAllStandardOutput();
  return out.isNull() ? QByteArray("") : out;
}

bool Xdotool(const QStringList& Arguments, int TimeoutMs) {
  return !XdotoolOutput(Arguments, TimeoutMs).isNull();
}

QStringList XdotoolArgs(std::initializer_list<QVariant> Values) {
  QStringList list;
  for (const QVariant& v : Values) list << v.toString();
  return list;
}

bool ClickAt(const QPoint& Global) {
  return Xdotool({QStringLiteral("mousemove"), QString::number(Global.x()), QString::number(Global.y()),
                  QStringLiteral("click"), QStringLiteral("1")});
}
