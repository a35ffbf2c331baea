// A link server on 127.0.0.1 for the tests of the link between mail servers: it answers
// the handshake, keeps every frame it receives, and sends whatever a test hands it.
#pragma once

#include <QByteArrayList>
#include <QHostAddress>
#include <QSslServer>
#include <QSslSocket>
#include <memory>
#include <vector>

#include "MailServerSocketUtils.h"
#include "SocketRWUtils.h"
#include "TlsTestCert.h"

namespace testsupport {

class ScriptedMailServer {
 public:
  explicit ScriptedMailServer(const testsupport::TlsTestCert& tls) {
    server.setSslConfiguration(testsupport::serverConfiguration(tls));
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [this] {
      while (server.hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(server.nextPendingConnection());
        ++connections;
        readers.push_back(std::make_unique<TSocketRW>(socket));
        TSocketRW* rw = readers.back().get();
        current = socket;
        currentRW = rw;
        rw->OnReadSocketReady = [this](TSocketRW*, QByteArray& payload) {
          payloads << payload;
          auto m = std::make_shared<TSocketMessage>();
          if (!m->LoadFromString(payload)) return;
          received.push_back(m);
          React(*m);
        };
        QObject::connect(socket, &QSslSocket::readyRead, socket, [rw] { rw->ReadString(); });
        QObject::connect(socket, &QSslSocket::disconnected, socket, [this, socket] {
          if (current == socket) current = nullptr, currentRW = nullptr;
          socket->deleteLater();
        });
      }
    });
  }
  ~ScriptedMailServer() {
    if (current) current->abort();
  }

  bool Listen(quint16 port = 0) { return server.listen(QHostAddress::LocalHost, port); }
  quint16 Port() const { return server.serverPort(); }

  std::unique_ptr<TSocketMessage> Message(TMessageType type, TMessageCommand command) const {
    auto m = std::make_unique<TSocketMessage>();
    m->MessageType = type;
    m->Command = command;
    m->MacAdress = mac;
    m->ArbeitsplatzName = "Relais-PC";
    return m;
  }
  void Send(TSocketMessage& m) {
    if (currentRW) currentRW->SendString(m.SaveToString());
  }
  void Send(TMessageType type, TMessageCommand command, const QByteArray& parameter1,
            const QByteArray& parameter2 = QByteArray()) {
    auto m = Message(type, command);
    m->Parameter1 = parameter1;
    m->Parameter2 = parameter2;
    Send(*m);
  }
  void SendRaw(const QByteArray& bytes) {
    if (current) current->write(bytes);
  }

  int Count(TMessageCommand command) const {
    int n = 0;
    for (const auto& m : received) n += m->Command == command;
    return n;
  }
  const TSocketMessage* Last(TMessageCommand command) const {
    for (auto it = received.rbegin(); it != received.rend(); ++it)
      if ((*it)->Command == command) return it->get();
    return nullptr;
  }

  QSslServer server;
  QByteArray password = "5EB63BBBE01EEED093CB22BB8F5ACDC3";
  QByteArray mac = "0a:1b:2c:3d:4e:5f";
  bool answerHello = true;
  int connections = 0;
  int logins = 0;
  QByteArrayList payloads;
  std::vector<std::shared_ptr<TSocketMessage>> received;
  QSslSocket* current = nullptr;
  TSocketRW* currentRW = nullptr;

 private:
  void React(const TSocketMessage& m) {
    if (m.MessageType != MessageTypeHandshake) return;
    if (m.Command == msHello && answerHello) {
      Send(*Message(MessageTypeHandshake, msAckHello));
    } else if (m.Command == msMyProperties) {
      Send(*Message(MessageTypeHandshake, msAckMyProperties));
    } else if (m.Command == msLogin) {
      const bool ok = m.Parameter1 == password;
      logins += ok;
      Send(*Message(MessageTypeHandshake, ok ? msAckLogin : msBadPassword));
    }
  }
  std::vector<std::unique_ptr<TSocketRW>> readers;
};

}  // namespace testsupport
