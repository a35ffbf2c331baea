#include "BreakingMailServer.h"

#include <unistd.h>

#include <QSslSocket>
#include <QTimer>

namespace testsupport {

BreakingMailServer::BreakingMailServer(QStringList script, bool tls)
    : m_script(std::move(script)), m_tls(tls), m_cert(makeTlsTestCert()) {}

BreakingMailServer::~BreakingMailServer() {
  if (m_socket) m_socket->abort();
}

bool BreakingMailServer::start() {
  return (!m_tls || !m_cert.key.isNull()) && listen(QHostAddress::LocalHost, 0);
}

void BreakingMailServer::incomingConnection(qintptr descriptor) {
  if (m_socket) m_socket->abort();
  auto* socket = new QSslSocket(this);
  if (!socket->setSocketDescriptor(descriptor)) {
    delete socket;
    return;
  }
  m_socket = socket;
  m_pos = 0;
  m_inData = false;
  m_done = false;
  m_buffer.clear();
  QObject::connect(socket, &QIODevice::readyRead, this, [this] { readLines(); });
  if (m_tls) {
    socket->setLocalCertificate(m_cert.certificate);
    socket->setPrivateKey(m_cert.key);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    QObject::connect(socket, &QSslSocket::encrypted, this, [this] { run(); });
    socket->startServerEncryption();
  } else {
    run();
  }
}

void BreakingMailServer::run() {
  while (m_socket && m_pos < m_script.size()) {
    const QString step = m_script[m_pos];
    if (step.startsWith(QLatin1String("C: "))) return;  // readLines goes on
    ++m_pos;
    if (step.startsWith(QLatin1String("S: "))) {
      m_socket->write(step.mid(3).toUtf8() + "\r\n");
      m_socket->flush();
    } else if (step == QLatin1String("RESET")) {
      m_done = m_pos >= m_script.size();
      m_socket->abort();
      return;
    } else if (step == QLatin1String("GARBAGE")) {
      m_socket->flush();
      const QByteArray junk(64, '\x01');
      // Beside the TLS layer: the client reads a record that is none.
      [[maybe_unused]] const ssize_t n =
          ::write(int(m_socket->socketDescriptor()), junk.constData(), junk.size());
    }
  }
  m_done = m_pos >= m_script.size();
}

void BreakingMailServer::readLines() {
  if (!m_socket) return;
  m_buffer += m_socket->readAll();
  qsizetype nl;
  while (m_socket && (nl = m_buffer.indexOf('\n')) >= 0) {
    const QByteArray line = m_buffer.left(nl).trimmed();
    m_buffer.remove(0, nl + 1);
    if (m_pos >= m_script.size() || !m_script[m_pos].startsWith(QLatin1String("C: "))) continue;
    const QString expected = m_script[m_pos].mid(3);
    if (expected == QLatin1String("<data>")) {
      if (line != ".") continue;
    } else if (!QString::fromUtf8(line).startsWith(expected, Qt::CaseInsensitive)) {
      continue;
    }
    ++m_pos;
    run();
  }
}

}  // namespace testsupport
