#include "HTTPUtils.h"

#include <QDateTime>
#include <QEventLoop>
#include <QSslCipher>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include "DebugManagerUtils.h"
#include "ProtocolUtils.h"
#include "SpeicherManagerUtils.h"

// The facade's values are those of the client in use. IsSSL is decided at creation and the
// response values by the last request: none of them is taken from a stored record.
// clang-format off
VELMORA_PROPERTIES(TAnyHTTPClient,
    published<&Self::URL, &Self::SetURL>("URL"),
    published<&Self::IsSSL>("IsSSL"),
    published<&Self::SendBody, &Self::SetSendBody>("SendBody"),
    published<&Self::HeaderListObject>("HeaderList"),
    published<&Self::ResponseStr>("ResponseStr"),
    published<&Self::ErrorCode>("ErrorCode"),
    published<&Self::StatusCode>("StatusCode"))
// clang-format on

namespace {

quint32 TickCount() {
  static const QElapsedTimer Timer = [] {
    QElapsedTimer T;
    T.start();
    return T;
  }();
  return quint32(Timer.elapsed());
}

// Header lines that carry secrets never reach the protocol.
QString Redacted(const QByteArray& Line) {
  const int Colon = Line.indexOf(':');
  const QByteArray Name = (Colon < 0 ? Line : Line.left(Colon)).trimmed().toLower();
  if (Name == "authorization" || Name == "proxy-authorization" || Name == "cookie" || Name == "set-cookie")
    return QString::fromLatin1(Line.left(Colon + 1)) + QStringLiteral(" ***");
  if (Name == "location" && Line.indexOf('?', Colon) >= 0)
    return QString::fromLatin1(Line.left(Line.indexOf('?', Colon))) + QStringLiteral("?***");
  return QString::fromLatin1(Line);
}

QString UrlForLog(const QByteArray& Url) {
  return QUrl::fromEncoded(Url).toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

}  // namespace

THTTPClient::THTTPClient(QObject* AOwner, const QByteArray& aURLString, bool aSsl)
    : QObject(AOwner), URLString(aURLString), FSsl(aSsl) {
  SpeicherManager->IncGlobalAllocCounter(this);
}

THTTPClient::~THTTPClient() {
  if (FSocket) {
    FSocket->disconnect(this);
    FSocket->abort();
  }
  SpeicherManager->DecGlobalAllocCounter(this);
}

void THTTPClient::Trace(const QString& Text) const {
  if (DebugManager->DisplayMessage(210)) ProtocolManager->SendToMainThread(ptSocket, Text);
}

void THTTPClient::PrepareConnection() {
  FUrl = URLString;
  if (FSsl) {
    // Without a material folder the system's authorities alone are trusted and no client
    // certificate is offered; prepare() would otherwise look for its files in "/".
    if (FTls.materialFolder.isEmpty()) {
      FSslConfig = QSslConfiguration::defaultConfiguration();
      FSslConfig.setProtocol(QSsl::TlsV1_2OrLater);
      FSslConfig.setPeerVerifyMode(FTls.verifyPeer ? QSslSocket::VerifyPeer : QSslSocket::VerifyNone);
      FSslConfig.setCiphers(platform::TlsContext::defaultCiphers());
    } else {
      for (const QString& Problem : FTls.prepare()) Trace(Problem);
      FSslConfig = FTls.configuration();
    }
  }
}

QString THTTPClient::StatisticsText(qint64 ByteCount, quint32 Elapsed) {
  QString S = QString::number(ByteCount) + QStringLiteral(" bytes document received/sent in ");
  if (Elapsed <= 4999) return S + QString::number(Elapsed) + QStringLiteral(" milliseconds");
  S += QString::number(Elapsed / 1000) + QStringLiteral(" seconds");
  const qint64 Rate = ByteCount < 32768 ? ByteCount * 1000 / Elapsed : (ByteCount / Elapsed) * 1000;
  return S + QStringLiteral(" (") + QString::number(Rate) + QStringLiteral(" Bytes/sec)");
}

void THTTPClient::Get() {
  Start("GET", true);
}

void THTTPClient::Start(const QByteArray& Method, bool Wait) {
  if (FBusy) return;
  if (FUrl.isEmpty()) FUrl = URLString;
  FMethod = Method;
  FRedirects = 0;
  FBusy = true;
  FDone = false;
  FTimer.setSingleShot(true);
  FTimer.disconnect(this);
  QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Finish(heTimeout); });
  FTimer.start(TimeoutMs);
  Connect();
  if (!Wait) return;
  QEventLoop Loop;
  while (!FDone) {
    // Processing events keeps the program's own event loop serving while we wait.
    Loop.processEvents(QEventLoop::WaitForMoreEvents);
  }
}

void THTTPClient::Connect() {
  const QUrl Url = QUrl::fromEncoded(FUrl);
  const QString Scheme = Url.scheme().toLower();
  if (!Url.isValid() || Url.host().isEmpty() ||
      (Scheme != QLatin1String("http") && Scheme != QLatin1String("https")) ||
      (Scheme == QLatin1String("https")) != FSsl) {
    QTimer::singleShot(0, this, [this] { Finish(heBadUrl); });
    return;
  }
  FReader.MaxBodySize = MaxBodySize;
  FReader.Reset();
  FHeaderSeen = false;
  FReportedBytes = 0;
  FSocket = std::make_unique<QSslSocket>();
  QSslSocket* S = FSocket.get();
  QByteArray Path = Url.path(QUrl::FullyEncoded).toLatin1();
  if (Path.isEmpty()) Path = "/";
  if (Url.hasQuery()) Path += '?' + Url.query(QUrl::FullyEncoded).toLatin1();
  QByteArray Host = Url.host(QUrl::FullyEncoded).toLatin1();
  if (Url.port() > 0) Host += ':' + QByteArray::number(Url.port());
  QList<QByteArray> Lines;
  Lines << FMethod + ' ' + Path + " HTTP/1.0";
  Lines << "Host: " + Host;
  Lines << "Accept: */*";
  Lines << "Accept-Language: en, fr";
  Lines << "Connection: Keep-Alive";
  for (const QString& L : HeaderList) Lines << L.toLatin1();
  if (FMethod != "GET") Lines << "Content-Length: " + QByteArray::number(SendBody.size());
  QByteArray Request;
  for (const QByteArray& L : Lines) {
    // Query strings may carry log-in data: the protocol shows only that there was one.
    const QString Shown =
        Redacted(&L == &Lines.first() && Url.hasQuery()
                     ? FMethod + ' ' + Url.path(QUrl::FullyEncoded).toLatin1() + "?*** HTTP/1.0"
                     : L);
    Trace(QStringLiteral("OnCommand... ") + Shown);
    if (OnCommand) OnCommand(this, Shown);
    Request += L + "\r\n";
  }
  Request += "\r\n";
  if (FMethod != "GET") Request += SendBody;

  QObject::connect(S, &QSslSocket::readyRead, this, [this] { OnReadable(); });
  QObject::connect(
      S, &QSslSocket::disconnected, this, [this] { OnClosed(); }, Qt::QueuedConnection);
  QObject::connect(S, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError E) {
    if (E == QAbstractSocket::RemoteHostClosedError) {
      OnClosed();
      return;
    }
    Finish(E == QAbstractSocket::SslHandshakeFailedError ? heTls : heConnect);
  });
  QObject::connect(S, &QSslSocket::sslErrors, this, [this](const QList<QSslError>&) { Finish(heTls); });
  const quint16 Port = quint16(Url.port(FSsl ? 443 : 80));
  if (FSsl) {
    S->setSslConfiguration(FSslConfig);
    QObject::connect(S, &QSslSocket::encrypted, this, [this, S, Request] {
      if (OnSslHandshakeDone) OnSslHandshakeDone(this, heNone);
      S->write(Request);
    });
    S->connectToHostEncrypted(Url.host(), Port);
  } else {
    QObject::connect(S, &QSslSocket::connected, this, [S, Request] { S->write(Request); });
    S->connectToHost(Url.host(), Port);
  }
}

void THttpResponseReader::Reset() {
  HeaderDone = false;
  Error = heNone;
  StatusCode = 0;
  ContentLength = -1;
  Location.clear();
  HeaderLines.clear();
  Body.clear();
  FEnd = rsMore;
  FScanned = 0;
}

THttpResponseReader::TStep THttpResponseReader::Fail(int aError) {
  Error = aError;
  return FEnd = rsFailed;
}

THttpResponseReader::TStep THttpResponseReader::Feed(const QByteArray& Bytes) {
  if (FEnd != rsMore) return FEnd;
  Body += Bytes;
  if (!HeaderDone) {
    // Searching on from where the last piece ended keeps a header sent in tiny pieces linear.
    const qsizetype End = Body.indexOf("\r\n\r\n", qMax<qsizetype>(0, FScanned - 3));
    FScanned = Body.size();
    if (End < 0) return Body.size() > HeaderCap ? Fail(heTooLarge) : rsMore;
    if (End > HeaderCap) return Fail(heTooLarge);
    const TStep Step = ReadHeader(End);
    if (Step != rsMore) return Step;
  }
  return CheckBody();
}

THttpResponseReader::TStep THttpResponseReader::ReadHeader(qsizetype End) {
  HeaderLines = Body.left(End).split('\n');
  for (QByteArray& L : HeaderLines) L = L.trimmed();
  Body.remove(0, End + 4);
  HeaderDone = true;
  const QList<QByteArray> Status = HeaderLines.value(0).split(' ');
  bool Ok = false;
  StatusCode = Status.value(1).toInt(&Ok);
  if (!HeaderLines.value(0).startsWith("HTTP/") || !Ok) return Fail(heProtocol);
  for (int i = 1; i < HeaderLines.size(); ++i) {
    const QByteArray& L = HeaderLines[i];
    const int Colon = L.indexOf(':');
    if (Colon < 0) continue;
    const QByteArray Name = L.left(Colon).trimmed().toLower();
    const QByteArray Value = L.mid(Colon + 1).trimmed();
    if (Name == "content-length") {
      ContentLength = Value.toLongLong(&Ok);
      if (!Ok || ContentLength < 0) ContentLength = -1;
      if (ContentLength > MaxBodySize) return Fail(heTooLarge);
    } else if (Name == "location") {
      Location = Value;
    }
  }
  if ((StatusCode == 301 || StatusCode == 302 || StatusCode == 303 || StatusCode == 307 ||
       StatusCode == 308) &&
      !Location.isEmpty())
    return FEnd = rsRedirect;
  return rsMore;
}

THttpResponseReader::TStep THttpResponseReader::CheckBody() {
  // Bytes beyond the announced length are not part of the answer, whatever their number.
  if (ContentLength >= 0 && Body.size() >= ContentLength) {
    Body.truncate(ContentLength);
    return FEnd = rsDone;
  }
  return Body.size() > MaxBodySize ? Fail(heTooLarge) : rsMore;
}

THttpResponseReader::TStep THttpResponseReader::Close() {
  if (FEnd != rsMore) return FEnd;
  // A header cut short, or a body shorter than announced, is a lost link.
  if (!HeaderDone || (ContentLength >= 0 && Body.size() < ContentLength)) return Fail(heConnect);
  return FEnd = rsDone;
}

QByteArray THttpResponseReader::RedirectTarget(const QByteArray& Url, const QByteArray& Location, bool Ssl) {
  const QUrl Next = QUrl::fromEncoded(Url).resolved(QUrl::fromEncoded(Location));
  // Never from TLS to plain text, never to another scheme.
  if (!Next.isValid() || Next.scheme().toLower() != (Ssl ? "https" : "http")) return {};
  return Next.toEncoded();
}

void THTTPClient::OnReadable() {
  if (!FSocket || FDone) return;
  Handle(FReader.Feed(FSocket->readAll()));
}

void THTTPClient::OnClosed() {
  if (FDone || !FSocket) return;
  const QByteArray Rest = FSocket->readAll();
  THttpResponseReader::TStep Step = FReader.Feed(Rest);
  if (Step == THttpResponseReader::rsMore) Step = FReader.Close();
  Handle(Step);
}

void THTTPClient::Handle(THttpResponseReader::TStep Step) {
  const bool HeaderNews = FReader.HeaderDone && !FHeaderSeen;
  if (HeaderNews) {
    FHeaderSeen = true;
    for (int i = 1; i < FReader.HeaderLines.size(); ++i)
      Trace(QStringLiteral("OnHeaderData... ") + Redacted(FReader.HeaderLines[i]));
  }
  StatusCode = FReader.StatusCode;
  ByteCount = FReader.Body.size();
  switch (Step) {
    case THttpResponseReader::rsFailed:
      Finish(FReader.Error);
      return;
    case THttpResponseReader::rsRedirect: {
      const QByteArray Next = THttpResponseReader::RedirectTarget(FUrl, FReader.Location, FSsl);
      if (++FRedirects > MaxRedirects || Next.isEmpty()) {
        Finish(heRedirect);
        return;
      }
      for (const QByteArray& L : FReader.HeaderLines) Trace(QStringLiteral("hdr>") + Redacted(L));
      FUrl = Next;
      Trace(QStringLiteral("Location changed to \"") + UrlForLog(FUrl) + u'"');
      if (StatusCode == 303) FMethod = "GET";
      auto Old = FSocket.release();
      Old->disconnect(this);
      Old->abort();
      Old->deleteLater();
      QTimer::singleShot(0, this, [this] { Connect(); });
      return;
    }
    case THttpResponseReader::rsDone:
    case THttpResponseReader::rsMore:
      break;
  }
  if (HeaderNews) {
    Trace(QStringLiteral("OnDocBegin..."));
    StartTime = TickCount();
    if (OnDocBegin) OnDocBegin(this, FReader.ContentLength, 0);
  }
  if (FReader.HeaderDone && OnDocData && FReader.Body.size() > FReportedBytes) {
    FReportedBytes = FReader.Body.size();
    OnDocData(this, FReader.ContentLength, FReportedBytes);
  }
  if (Step == THttpResponseReader::rsDone) Finish(heNone);
}

void THTTPClient::Finish(int Error) {
  if (FDone) return;
  FDone = true;
  FBusy = false;
  FTimer.stop();
  if (FSocket) {
    QSslSocket* Old = FSocket.release();
    Old->disconnect(this);
    Old->abort();
    Old->deleteLater();
  }
  if (Error != heNone) {
    ErrorCode = Error;
    if (Error == heTls && OnSslHandshakeDone) OnSslHandshakeDone(this, Error);
    ProtocolManager->SendToMainThread(ptError,
                                      QStringLiteral("Request done, error #") + QString::number(Error));
    if (OnGetResponseError) OnGetResponseError(this, Error);
    return;
  }
  Trace(QStringLiteral("OnDocEnd..."));
  ResponseStr = FReader.Body;
  FReader.Body.clear();
  ErrorCode = 0;
  const quint32 Now = TickCount();
  Trace(QStringLiteral("! ") + StatisticsText(ByteCount, Now - StartTime));
  Trace(QStringLiteral("Request done, StatusCode #") + QString::number(StatusCode));
  for (const QByteArray& L : FReader.HeaderLines) Trace(QStringLiteral("hdr>") + Redacted(L));
  if (OnGetResponseData) OnGetResponseData(this, ResponseStr);
}

TAnyHTTPClient::TAnyHTTPClient(TPersistent* AOwner, const QByteArray& aURLString, bool)
    : TStreamableClass(AOwner),
      FIsSSL(QUrl::fromEncoded(aURLString).scheme().toLower() == QLatin1String("https")) {
  if (FIsSSL)
    FClient = std::make_unique<TSslHTTPClient>(nullptr, aURLString);
  else
    FClient = std::make_unique<THTTPClient>(nullptr, aURLString);
  FClient->HeaderList.clear();
  FClient->OnGetResponseData = [this](QObject*, const QByteArray& Data) {
    if (OnGetResponseData) OnGetResponseData(&FSender, Data);
    WaitForResponse = false;
  };
  FClient->OnGetResponseError = [this](QObject*, int Error) {
    if (OnGetResponseError) OnGetResponseError(&FSender, Error);
    WaitForResponse = false;
    LastResponseError = Error;
  };
}

TAnyHTTPClient::~TAnyHTTPClient() = default;

void TAnyHTTPClient::Prepare() {
  WaitForResponse = true;
  LastResponseError = 0;
}

void TAnyHTTPClient::Get() {
  Prepare();
  FClient->Get();
}
void TAnyHTTPClient::GetASync() {
  Prepare();
  FClient->GetASync();
}
void TAnyHTTPClient::PostASync() {
  Prepare();
  FClient->PostASync();
}
void TAnyHTTPClient::PutASync() {
  Prepare();
  FClient->PutASync();
}
