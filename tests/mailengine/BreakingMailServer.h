#pragma once
// A mail server on 127.0.0.1 that follows a script and then fails the way the script says,
// on a real socket (plain or implicit TLS), for the clients' failure paths. Script steps:
//   "S: text"   send text + CR LF
//   "C: text"   wait for a client line that starts with text (any letter case)
//   "C: <data>" wait for the end of a message body (the "." line)
//   "RESET"     drop the connection at once, in the middle of whatever runs
//   "GARBAGE"   write bytes that are no TLS record straight onto the socket under TLS
// One connection at a time; each new connection runs the script from its start.
#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <memory>

#include "TlsTestCert.h"

class QTcpSocket;

namespace testsupport {

class BreakingMailServer : public QTcpServer {
 public:
  BreakingMailServer(QStringList script, bool tls);
  ~BreakingMailServer() override;

  bool start();
  quint16 port() const { return serverPort(); }
  // The certificate the TLS server presents, as PEM (trust it as a CA).
  QByteArray certificatePem() const { return m_cert.certificate.toPem(); }
  // Every step was reached.
  bool done() const { return m_done; }

 protected:
  void incomingConnection(qintptr descriptor) override;

 private:
  void run();
  void readLines();

  QStringList m_script;
  bool m_tls;
  TlsTestCert m_cert;
  QPointer<QTcpSocket> m_socket;
  int m_pos = 0;
  bool m_inData = false;
  bool m_done = false;
  QByteArray m_buffer;
};

}  // namespace testsupport
