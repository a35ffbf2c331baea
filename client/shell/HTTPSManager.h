#pragma once
// The update check's downloader: one HTTPS request at a time on the program's web client,
// waiting while the program's events run, its steps reported as events and protocol
// entries. The server's certificate is verified unless the TLS settings turn that off; the
// client certificate is offered only when "01cert.pem" and "01key.pem" lie in KeyPath.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

#include "NotifyEvent.h"

class THTTPClient;

class THTTPSManager : public QObject, public TObject {
  Q_OBJECT
 public:
  using TOnDocEvent = std::function<void(THTTPSManager* Sender, qint64 Position, qint64 Size)>;
  using TOnRequestDone = std::function<void(THTTPSManager* Sender)>;
  using TOnException = std::function<void(THTTPSManager* Sender, const std::exception& E)>;

  // The states of a request, in the order StateToStr names them.
  enum THttpState {
    httpReady,
    httpNotConnected,
    httpConnected,
    httpDnsLookup,
    httpDnsLookupDone,
    httpWaitingHeader,
    httpWaitingBody,
    httpBodyReceived,
    httpWaitingProxyConnect,
    httpClosing,
    httpAborting
  };

  THTTPSManager(QObject* AOwner, const QString& aKeyPath);
  ~THTTPSManager() override;

  QString KeyPath;
  QString LocalFileName;
  QByteArray URL;
  TOnDocEvent OnBeginDoc;
  TOnDocEvent OnDocData;
  TOnDocEvent OnEndDoc;
  TOnRequestDone OnRequestDone;
  TOnException OnException;

  // Caps of the next request: the body's size (a longer answer fails, nothing is written) and
  // the whole request's time.
  qint64 MaxFileSize = 64 * 1024;
  int TimeoutMs = 30000;

  // Fetches aURL (HTTPS only) into aLocalFileName, written whole and atomically at the
  // document's end, whatever the HTTP status. Returns when the request has ended; the events
  // fire meanwhile. A failed request reports its exception. Always false.
  bool GetFile(const QByteArray& aURL, const QString& aLocalFileName);
  // Stores the address and marks the request as an upload; sends nothing. Always false.
  bool PutFile(const QByteArray& aURL, const QString& aLocalFileName);
  // Fetches a small file into Data without any of the events (an installer's signature).
  // False with the reason when the request failed or the server answered other than 200.
  bool GetBytes(const QByteArray& aURL, qint64 MaxSize, QByteArray& Data, QString& Reason);

  QString StateToStr() const;
  static QString RequestToStr(int RqType);
  int State() const { return FState; }
  // Inside a request: the manager must not be freed now.
  bool Busy() const { return FDepth > 0; }
  // The error of the last request (0 when it was answered; else the web client's code).
  int LastError() const { return FLastError; }
  int LastStatusCode() const { return FLastStatusCode; }

 private:
  std::unique_ptr<THTTPClient> NewClient(const QByteArray& aURL, qint64 MaxSize) const;
  void DocEnd(const QByteArray& Data);
  void RequestDone(int RqType, int Error);

  std::unique_ptr<THTTPClient> FClient;
  QElapsedTimer FElapsed;
  bool FIsGet = false;
  bool FIsPut = false;
  int FDepth = 0;  // requests under way (they may nest)
  int FState = httpReady;
  int FLastError = 0;
  int FLastStatusCode = 0;
  qint64 FContentLength = 0;
  qint64 FPosition = 0;
};
