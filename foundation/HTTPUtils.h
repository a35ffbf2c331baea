#pragma once
// A small web client: one request per facade, plain or TLS as the URL's scheme says. The
// request is built by hand (HTTP/1.0, fixed header lines), so its bytes stay as they are.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "StreamClasses.h"
#include "StreamUtils.h"
#include "TlsContext.h"

class QSslSocket;

using TOnGetResponseData = std::function<void(QObject* Sender, const QByteArray& Data)>;
using TOnGetResponseError = std::function<void(QObject* Sender, int ErrorCode)>;
// A line of the request as sent (secrets hidden as in the protocol).
using TOnHttpCommand = std::function<void(QObject* Sender, const QString& Line)>;
// The body's progress: the announced length (-1 when the server gave none) and the bytes in.
using TOnHttpDocProgress = std::function<void(QObject* Sender, qint64 ContentLength, qint64 Position)>;
using TOnHttpHandshakeDone = std::function<void(QObject* Sender, int ErrorCode)>;

// Error codes of a failed request.
enum THttpError : int {
  heNone = 0,
  heConnect = 1,  // host unknown, connection refused or lost
  heTls = 2,      // handshake failed or certificate not trusted
  heTimeout = 3,
  heTooLarge = 4,  // body or header above the caps
  heRedirect = 5,  // redirect refused (to plain HTTP, to another scheme, or too many)
  heProtocol = 6,  // malformed answer
  heBadUrl = 7,
};

// A server's answer read apart from the socket, so that it can be tested and fuzzed alone:
// the bytes go in as they arrive. The header (status line, header lines up to the empty
// line) is read first; the answer is complete when Content-Length bytes of body are in, or,
// without a length, when the server closes the link.
class THttpResponseReader {
 public:
  enum TStep {
    rsMore,      // more bytes are needed
    rsRedirect,  // the header asks for a redirect (status 301/302/303/307/308 with Location)
    rsDone,      // the answer is complete: Body holds it
    rsFailed,    // Error says why
  };
  static constexpr int HeaderCap = 64 * 1024;

  explicit THttpResponseReader(qint64 aMaxBodySize = 16 * 1024 * 1024) : MaxBodySize(aMaxBodySize) {}
  void Reset();
  // Once the answer has ended (redirect, done, failed), further calls return that end.
  TStep Feed(const QByteArray& Bytes);
  // The server closed the link.
  TStep Close();
  // The URL a redirect from Url to Location leads to; empty when it is refused (to another
  // scheme, or from TLS to plain text).
  static QByteArray RedirectTarget(const QByteArray& Url, const QByteArray& Location, bool Ssl);

  qint64 MaxBodySize;
  bool HeaderDone = false;
  int Error = 0;  // THttpError
  int StatusCode = 0;
  qint64 ContentLength = -1;
  QByteArray Location;
  QList<QByteArray> HeaderLines;
  QByteArray Body;

 private:
  TStep ReadHeader(qsizetype End);
  TStep CheckBody();
  TStep Fail(int aError);
  TStep FEnd = rsMore;     // the step that ended the answer
  qsizetype FScanned = 0;  // header bytes already searched for its end
};

class THTTPClient : public QObject {
 public:
  THTTPClient(QObject* AOwner, const QByteArray& aURLString, bool aSsl = false);
  ~THTTPClient() override;

  QByteArray URLString;
  QStringList HeaderList;
  QByteArray ResponseStr;
  int ErrorCode = 0;
  int StatusCode = 0;
  qint64 ByteCount = 0;
  quint32 StartTime = 0;
  bool CacheSession = false;
  QByteArray SendBody;
  // Caps of what a server may send; time-out of one request.
  qint64 MaxBodySize = 16 * 1024 * 1024;
  int TimeoutMs = 30000;
  int MaxRedirects = 5;
  TOnGetResponseData OnGetResponseData;
  TOnGetResponseError OnGetResponseError;
  // Progress of a request, for callers that show it or log it; none of them is needed.
  TOnHttpCommand OnCommand;
  TOnHttpDocProgress OnDocBegin;  // the header is in
  TOnHttpDocProgress OnDocData;   // each piece of the body, the last one included
  TOnHttpHandshakeDone OnSslHandshakeDone;

  bool IsSsl() const { return FSsl; }
  // TLS settings (verification on unless the program's setting turns it off). Its
  // material folder stays empty unless a caller wants extra trusted authorities.
  platform::TlsContext& SslContext() { return FTls; }

  void PrepareConnection();
  // Blocking: runs a local event loop until the request has finished or failed.
  void Get();
  void GetASync() { Start("GET", false); }
  void PostASync() { Start("POST", false); }
  void PutASync() { Start("PUT", false); }

  // The statistics text of a finished body (elapsed in milliseconds).
  static QString StatisticsText(qint64 ByteCount, quint32 Elapsed);

 private:
  void Start(const QByteArray& Method, bool Wait);
  void Connect();
  void OnReadable();
  void OnClosed();
  // Acts on what the reader said after new bytes or the close.
  void Handle(THttpResponseReader::TStep Step);
  void Finish(int Error);
  void Trace(const QString& Text) const;

  bool FSsl;
  platform::TlsContext FTls;
  QSslConfiguration FSslConfig;
  QTimer FTimer;
  QByteArray FMethod;
  QByteArray FUrl;  // current URL (after redirects)
  int FRedirects = 0;
  std::unique_ptr<QSslSocket> FSocket;
  THttpResponseReader FReader;
  bool FHeaderSeen = false;   // its lines are traced once
  qint64 FReportedBytes = 0;  // body bytes handed to OnDocData
  bool FBusy = false;
  bool FDone = false;
};

class TSslHTTPClient : public THTTPClient {
 public:
  TSslHTTPClient(QObject* AOwner, const QByteArray& aURLString) : THTTPClient(AOwner, aURLString, true) {}
};

class TAnyHTTPClient : public TStreamableClass {
  VELMORA_CLASS(TAnyHTTPClient, TStreamableClass)
 public:
  TAnyHTTPClient(TPersistent* AOwner, const QByteArray& aURLString, bool ShowProtocol = false);
  ~TAnyHTTPClient() override;

  QByteArray URL() const { return FClient->URLString; }
  void SetURL(const QByteArray& Value) { FClient->URLString = Value; }
  bool IsSSL() const { return FIsSSL; }
  QByteArray SendBody() const { return FClient->SendBody; }
  void SetSendBody(const QByteArray& Value) { FClient->SendBody = Value; }
  QStringList HeaderList() const { return FClient->HeaderList; }
  void SetHeaderList(const QStringList& Value) { FClient->HeaderList = Value; }
  // The client's own list, for the property table (a stored string list is read into it).
  QStringList& HeaderListObject() const { return FClient->HeaderList; }
  QByteArray ResponseStr() const { return FClient->ResponseStr; }
  int ErrorCode() const { return FClient->ErrorCode; }
  int StatusCode() const { return FClient->StatusCode; }
  THTTPClient* Client() const { return FClient.get(); }

  TOnGetResponseData OnGetResponseData;
  TOnGetResponseError OnGetResponseError;
  bool WaitForResponse = false;
  int LastResponseError = 0;

  void PrepareConnection() { FClient->PrepareConnection(); }
  void Get();
  void GetASync();
  void PostASync();
  void PutASync();

 private:
  void Prepare();
  bool FIsSSL;
  QObject FSender;
  std::unique_ptr<THTTPClient> FClient;
};
