#include "ServiceLinkUtils.h"

#include <QFileInfo>
#include <QSslSocket>

#include "CryptUtils.h"
#include "DataRoot.h"
#include "LoggerUtils.h"
#include "ProtocolUtils.h"
#include "ShellUtils.h"

namespace {

void DebugLog(const QString& text) {
  Logger->Write(text);
}

}  // namespace

QString LinkCertificateFile() {
  const QString folder = platform::programFolder();
  if (QFileInfo::exists(folder + QStringLiteral("/01cert.pem")) &&
      QFileInfo::exists(folder + QStringLiteral("/01key.pem")))
    return folder + QStringLiteral("/01cert.pem");
  return platform::dataRoot() + QStringLiteral("/Velmora/Mail/ServiceLinkCert.pem");
}

QString LinkKeyFile() {
  const QString folder = platform::programFolder();
  if (QFileInfo::exists(folder + QStringLiteral("/01cert.pem")) &&
      QFileInfo::exists(folder + QStringLiteral("/01key.pem")))
    return folder + QStringLiteral("/01key.pem");
  return platform::dataRoot() + QStringLiteral("/Velmora/Mail/ServiceLinkKey.pem");
}

bool IsLinkLoggedIn(THandshakeState State) {
  return State == HandshakeStateAckLogin || State == HandshakeStateOk;
}

bool LinkLoginValueMatches(const QByteArray& Given, const QByteArray& Expected) {
  // An empty expected value would let an empty login in.
  if (Expected.isEmpty()) return false;
  return SameSecret(Given, Expected);
}

std::unique_ptr<TSocketMessage> CreateLinkMessage(TMessageType MessageType, TMessageCommand Command,
                                                  const QByteArray& Parameter1, const QByteArray& Parameter2,
                                                  const QByteArray& Parameter3, const QByteArray& Parameter4,
                                                  const QByteArray& Data, TUpdateAction UpdateAction,
                                                  const QByteArray& IdentityID, bool IsViewer) {
  auto m = std::make_unique<TSocketMessage>();
  m->MessageType = MessageType;
  m->Command = Command;
  m->Parameter1 = Parameter1;
  m->Parameter2 = Parameter2;
  m->Parameter3 = Parameter3;
  m->Parameter4 = Parameter4;
  m->Data = Data;
  // The new message's own ID (drawn when it was made) stays.
  m->UpdateAction = UpdateAction;
  m->MacAdress = GetMacAddress();
  m->IdentityID = IdentityID;
  m->IsViewer = IsViewer;
  return m;
}

bool ApplyLinkUpdate(TIDCollection* Table, const TSocketMessage& Message, const QByteArray& DeleteID) {
  if (!Table) return false;
  if (Message.UpdateAction == UpdateActionChange) {
    bool added = false;
    return Table->MergeBytes(Message.Data, added) != nullptr;
  }
  if (Message.UpdateAction == UpdateActionDelete) {
    const int index = Table->IndexOfID(DeleteID);
    if (index < 0) return false;
    Table->Delete(index);
    return true;
  }
  return false;
}

TLinkHandshakeResult TLinkServicePeer::HandleHandshake(const TSocketMessage& Message,
                                                       const QByteArray& ExpectedLoginValue) {
  TLinkHandshakeResult r;
  switch (Message.Command) {
    case msHello:
      HandshakeState = HandshakeStateSendHello;
      r.Reply = msAckHello;
      HandshakeState = HandshakeStateAckHello;
      break;
    case msMyProperties:
      HandshakeState = HandshakeStateSendMyProperties;
      Partner.LoadFromString(Message.Data);
      DebugLog(QStringLiteral("New Client = ") + QString::fromLatin1(Partner.ArbeitsplatzName) + u'/' +
               QString::fromLatin1(Partner.MacAddress) + QStringLiteral(" / ") +
               QString::fromLatin1(Partner.IdentityID) + QStringLiteral(" / ") +
               QString::fromLatin1(Partner.RemoteIP));
      r.Reply = msAckMyProperties;
      HandshakeState = HandshakeStateAckMyProperties;
      break;
    case msLogin:
      DebugLog(QStringLiteral("Receive Login from ") + QString::fromLatin1(Partner.Description) + u'/' +
               QString::fromLatin1(Partner.ComputerName) + QStringLiteral(" [") +
               QString::fromLatin1(Partner.IdentityID) + u']');
      if (!LinkLoginValueMatches(Message.Parameter1, ExpectedLoginValue)) {
        HandshakeState = HandshakeStateAckBadPassword;
        r.Reply = msBadPassword;
        HandshakeState = HandshakeStateCancelLogin;
        Stopped = true;
        r.Close = true;
      } else {
        HandshakeState = HandshakeStateSendLogin;
        r.Reply = msAckLogin;
        HandshakeState = HandshakeStateAckLogin;
        r.LoggedIn = true;
      }
      break;
    case msOk:
      if (IsLinkLoggedIn(HandshakeState)) {
        HandshakeState = HandshakeStateOk;
        r.Ready = true;
      }
      break;
    case msClientShutDown:
      Stopped = true;
      break;
    default:
      DebugLog(QStringLiteral("Unbekanntes Command bei MessageTypeHandshake (") +
               MessageCommandName(Message.Command) + QStringLiteral(")!"));
      break;
  }
  return r;
}

TLinkConnection::TLinkConnection(QSslSocket* aSocket, int LoginTimeoutMs)
    : FSocket(aSocket), FRW(std::make_unique<TSocketRW>(aSocket)) {
  FRW->SetMaxFrameSize(FrameLimitBeforeLogin);
  FRW->OnReadSocketReady = [this](TSocketRW*, QByteArray& payload) { Payload(payload); };
  // A broken stream cannot be followed any further.
  FRW->OnFrameError = [this](TSocketRW*) { Close(); };
  FLoginTimer.setSingleShot(true);
  FLoginTimer.setInterval(LoginTimeoutMs);
  QObject::connect(&FLoginTimer, &QTimer::timeout, &FLoginTimer, [this] {
    if (FLoggedIn || FClosed) return;
    ProtocolManager->SendToMainThread(
        ptSocket, QStringLiteral("Anmeldung nicht rechtzeitig erfolgt, die Verbindung wird getrennt"));
    if (OnLoginTimeout) OnLoginTimeout(this);
    Close();
  });
  // Qt otherwise takes in all the peer has sent before decrypting any of it, and copies that
  // through freshly allocated buffers several times; in bounded portions it stays in cache.
  if (FSocket) FSocket->setReadBufferSize(LinkReadBufferSize);
  if (FSocket)
    QObject::connect(FSocket, &QSslSocket::readyRead, &FLoginTimer, [this] {
      if (FClosed) {
        FSocket->readAll();
        return;
      }
      FRW->ReadString();
    });
}

TLinkConnection::~TLinkConnection() = default;

void TLinkConnection::StartLoginDeadline() {
  if (!FLoggedIn && !FClosed) FLoginTimer.start();
}

void TLinkConnection::SetLoggedIn() {
  FLoggedIn = true;
  FLoginTimer.stop();
  FRW->SetMaxFrameSize(FrameLimitAfterLogin);
}

void TLinkConnection::Close() {
  if (FClosed) return;
  FClosed = true;
  FLoginTimer.stop();
  FRW->DiscardInput();
  if (FSocket) {
    // Sends what is queued (a refusal reply) first; what still arrives goes nowhere.
    if (FSocket->state() != QAbstractSocket::UnconnectedState) FSocket->disconnectFromHost();
  }
}

qint64 TLinkConnection::Send(TSocketMessage& Message) {
  if (FClosed) return 0;
  return FRW->SendString(Message.SaveToString());
}

void TLinkConnection::Payload(QByteArray& Payload) {
  if (FClosed) return;
  TSocketMessage message{TSocketMessage::TReceived{}};
  // A message that cannot be read is dropped; the stream itself is still in step.
  if (!message.LoadFromString(Payload)) {
    ProtocolManager->SendToMainThread(ptError,
                                      QStringLiteral("TLinkConnection... Nachricht nicht lesbar, verworfen"));
    return;
  }
  if (OnMessage) OnMessage(this, message);
}
