/*
 * Runs HTTPS requests in two ways: GetFile downloads into a local file and reports each step
 * through events, GetBytes fetches into memory and returns the result directly. Both get their
 * client from NewClient and count themselves in FDepth, which Busy reads. GetFile keeps its
 * request in the members, hooks the client's callbacks to them and then waits in Get; DocEnd
 * writes the body, and RequestDone tells the owner once the outcome is stored. GetBytes works on a
 * client of its own and leaves the state, address and last error of GetFile as they are.
 */
#include "HTTPSManager.h"

#include <QUrl>
#include <stdexcept>

#include "AtomicFile.h"
#include "FileUtils.h"
#include "HTTPUtils.h"
#include "ICSHelp.h"
#include "LangUtils.h"
#include "ProtocolUtils.h"

namespace {

// Index into the names of RequestToStr, where entry 1 is "httpGET".
constexpr int kRequestGet = 1;

void Protocol(TProtocolType Type, const QString& Text) {
  ProtocolManager->SendToMainThread(Type, Text);
}

// Log-in data of an address never reaches the protocol.
QString UrlForLog(const QByteArray& Url) {
  // The query goes together with the user info; scheme, host and path stay, so the entry still
  // tells which file was asked for.
  return QUrl::fromEncoded(Url).toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

QString ErrorText(int Error) {
  switch (Error) {
    case heConnect:
      return LangText(QStringLiteral("Keine Verbindung zum Server"));
    case heTls:
      return LangText(QStringLiteral("Die sichere Verbindung zum Server ist gescheitert"));
    case heTimeout:
      return LangText(QStringLiteral("Der Server antwortet nicht rechtzeitig"));
    case heTooLarge:
      return LangText(QStringLiteral("Die Antwort des Servers ist zu groß"));
    case heRedirect:
      return LangText(QStringLiteral("Die Weiterleitung des Servers wird nicht angenommen"));
    case heProtocol:
      return LangText(QStringLiteral("Die Antwort des Servers ist ungültig"));
    // heBadUrl has no case of its own and lands here, as does any code added without a text.
    default:
      return LangText(QStringLiteral("Die Adresse wird nicht angenommen"));
  }
}

// Holds the manager busy for a scope; requests may nest (the installer is fetched from the
// version file's request-done event).
class TBusyScope {
 public:
  explicit TBusyScope(int& Depth) : FDepth(Depth) { ++FDepth; }
  ~TBusyScope() { --FDepth; }
  // A copy would count down a second time for one count up, and Busy would turn false during a
  // request.
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  int& FDepth;
};

}  // namespace

THTTPSManager::THTTPSManager(QObject* AOwner, const QString& aKeyPath) : QObject(AOwner), KeyPath(aKeyPath) {}

THTTPSManager::~THTTPSManager() = default;

// The caller owns the client: GetFile parks it in FClient, GetBytes lets it go at the end of the
// call. The size cap comes from the caller, the time limit from the member both share.
std::unique_ptr<THTTPClient> THTTPSManager::NewClient(const QByteArray& aURL, qint64 MaxSize) const {
  auto client = std::make_unique<TSslHTTPClient>(nullptr, aURL);
  // The program's TLS settings (verification, pass phrase of "01key.pem", ciphers) hold here
  // as for every other connection.
  LoadMailTlsSettings(client->SslContext());
  // Set after the settings are loaded, so KeyPath has the last word on the folder.
  client->SslContext().materialFolder = KeyPath;
  client->MaxBodySize = MaxSize;
  client->TimeoutMs = TimeoutMs;
  // Comes last, when the TLS context, the size cap and the time limit are in place.
  client->PrepareConnection();
  return client;
}

bool THTTPSManager::GetFile(const QByteArray& aURL, const QString& aLocalFileName) {
  const TBusyScope busy(FDepth);
  URL = aURL;
  LocalFileName = aLocalFileName;
  Protocol(ptInfo, QStringLiteral("THTTPSManager.GetFile... ") + UrlForLog(aURL));
  FIsGet = true;
  FIsPut = false;
  FElapsed.start();
  FLastError = 0;
  FLastStatusCode = 0;
  FContentLength = 0;
  FPosition = 0;
  try {
    const QUrl url = QUrl::fromEncoded(aURL);
    // Without an address the check is off: nothing is contacted.
    if (aURL.isEmpty() || !url.isValid() || url.host().isEmpty() ||
        url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
      // Stored before the throw, so an OnException handler can already read it through LastError.
      // On this path OnRequestDone does not fire.
      FLastError = heBadUrl;
      throw std::runtime_error(ErrorText(heBadUrl).toStdString());
    }
    // Replaces and destroys the client of the previous GetFile. A handler may therefore start the
    // next GetFile from OnRequestDone, but not from the document events, which run while this
    // client is still inside Get.
    FClient = NewClient(aURL, MaxFileSize);
    THTTPClient* client = FClient.get();
    FState = httpNotConnected;
    client->OnCommand = [this](QObject*, const QString& Line) {
      FState = httpWaitingHeader;
      Protocol(ptInfo, QStringLiteral("SslHttpClientOnCommand ") + Line);
    };
    client->OnSslHandshakeDone = [this](QObject*, int Error) {
      if (Error == 0) FState = httpConnected;
      Protocol(ptInfo, QStringLiteral("SslHttpClientOnSslHandshakeDone, error #") + QString::number(Error));
    };
    client->OnDocBegin = [this](QObject*, qint64 ContentLength, qint64) {
      FState = httpWaitingBody;
      // A negative length counts as 0: -1 is reported as 0, so handlers must not divide by it
      // unchecked.
      FContentLength = qMax<qint64>(ContentLength, 0);
      Protocol(ptInfo, QStringLiteral("SslHttpClientOnDocBegin ") +
                           DisplayFileSize(FileSizeNamesShort, FileSizeBaseNormal, FContentLength));
      // The first number is the announced length and the second the position, here and in the
      // other document events.
      if (OnBeginDoc) OnBeginDoc(this, FContentLength, 0);
    };
    client->OnDocData = [this](QObject*, qint64, qint64 Position) {
      FPosition = Position;
      if (OnDocData) OnDocData(this, FContentLength, Position);
    };
    client->OnGetResponseData = [this](QObject*, const QByteArray& Data) { DocEnd(Data); };
    // The callbacks above run inside this call, so DocEnd has finished with a received body before
    // the outcome is read below.
    client->Get();
    // The request-done event may start the next request on this manager: this one's outcome
    // is kept apart.
    const int error = client->ErrorCode;
    FLastError = error;
    FLastStatusCode = client->StatusCode;
    FState = httpReady;
    // From here on the pointer "client" may dangle, because a nested GetFile puts a new client
    // into FClient. The members may likewise describe the nested request already.
    RequestDone(kRequestGet, error);
    // Takes a failed request through the same catch as a refused address. OnException thus follows
    // OnRequestDone.
    if (error != 0) throw std::runtime_error(ErrorText(error).toStdString());
  } catch (const std::exception& E) {
    FState = httpReady;
    Protocol(ptException, QStringLiteral("THTTPSManager.GetFile... ") + QString::fromStdString(E.what()));
    if (OnException) OnException(this, E);
  }
  return false;
}

bool THTTPSManager::PutFile(const QByteArray& aURL, const QString&) {
  URL = aURL;
  FIsGet = false;
  FIsPut = true;
  return false;
}

bool THTTPSManager::GetBytes(const QByteArray& aURL, qint64 MaxSize, QByteArray& Data, QString& Reason) {
  const TBusyScope busy(FDepth);
  // Emptied first, so a caller who overlooks the result finds no bytes of an earlier fetch after a
  // failure.
  Data.clear();
  const QUrl url = QUrl::fromEncoded(aURL);
  if (!url.isValid() || url.host().isEmpty() ||
      url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
    Reason = ErrorText(heBadUrl);
    return false;
  }
  Protocol(ptInfo, QStringLiteral("THTTPSManager.GetBytes... ") + UrlForLog(aURL));
  const std::unique_ptr<THTTPClient> client = NewClient(aURL, MaxSize);
  client->Get();
  if (client->ErrorCode != 0) {
    Reason = ErrorText(client->ErrorCode);
    return false;
  }
  // An answered request has error code 0 even when the answer is a 404, hence this second check.
  // GetFile merely records the status and leaves the judgement to its caller.
  if (client->StatusCode != 200) {
    Reason = LangText(QStringLiteral("Der Server antwortet mit dem Status")) + u' ' +
             QString::number(client->StatusCode);
    return false;
  }
  Data = client->ResponseStr;
  return true;
}

// Runs inside the client's Get. An exception from the write or from an OnEndDoc handler ends here
// as a protocol entry and does not reach GetFile's catch; after a failed write OnEndDoc stays
// silent. The time is logged with a decimal comma, 1500 ms as "1,500 s.".
void THTTPSManager::DocEnd(const QByteArray& Data) {
  FState = httpBodyReceived;
  Protocol(ptInfo, QStringLiteral("SslHttpClientOnDocEnd... ") +
                       QString::number(double(FElapsed.elapsed()) / 1000.0, 'f', 3).replace(u'.', u',') +
                       QStringLiteral(" s."));
  try {
    if (FIsGet) {
      // Written whole or not at all: a reader never sees half a download.
      if (!platform::writeFileAtomic(LocalFileName, Data, QString(), true))
        throw std::runtime_error(
            (LangText(QStringLiteral("Datei kann nicht geschrieben werden:")) + u' ' + LocalFileName)
                .toStdString());
      // The bytes really received, which may differ from the announced length.
      FPosition = Data.size();
      if (OnEndDoc) OnEndDoc(this, FContentLength, FPosition);
    } else if (FIsPut && OnEndDoc) {
      OnEndDoc(this, FContentLength, 0);
    }
  } catch (const std::exception& E) {
    Protocol(ptException, QStringLiteral("SslHttpClientOnDocEnd... ") + QString::fromStdString(E.what()));
  }
}

void THTTPSManager::RequestDone(int RqType, int Error) {
  if (Error != 0)
    Protocol(ptError,
             QStringLiteral("SslHttpClientOnRequestDone Request done, error #") + QString::number(Error));
  Protocol(ptInfo, QStringLiteral("SslHttpClientOnRequestDone Request = ") + RequestToStr(RqType));
  // Last step, since the handler may start another request and overwrite the members.
  if (OnRequestDone) OnRequestDone(this);
}

QString THTTPSManager::StateToStr() const {
  static const char* const kNames[] = {
      "Ready",       "NotConnected", "Connected",           "DnsLookup", "DnsLookupDone", "WaitingHeader",
      "WaitingBody", "BodyReceived", "WaitingProxyConnect", "Closing",   "Aborting"};
  // The names follow the order of THttpState: httpWaitingHeader is 5 and yields "WaitingHeader". A
  // new state needs its name at the same place, and the bound must follow if it becomes the last
  // one.
  return FState >= 0 && FState <= httpAborting ? QString::fromLatin1(kNames[FState]) : QString();
}

QString THTTPSManager::RequestToStr(int RqType) {
  static const char* const kNames[] = {"httpABORT",  "httpGET",   "httpPOST",  "httpPUT",     "httpHEAD",
                                       "httpDELETE", "httpCLOSE", "httpPATCH", "httpOPTIONS", "httpTRACE"};
  // The bound 9 belongs to the ten names above; a type outside them gives an empty text.
  return RqType >= 0 && RqType <= 9 ? QString::fromLatin1(kNames[RqType]) : QString();
}
