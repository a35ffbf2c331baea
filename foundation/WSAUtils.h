#pragma once
// Small network helpers: the machine's own address, IPv4 address texts and the public
// address of the connection as a web page shows it.
#include <netinet/in.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "StreamClasses.h"

class TAnyHTTPClient;

class TWSAManager : public TStreamableClass {
  VELMORA_CLASS(TWSAManager, TStreamableClass)
 public:
  explicit TWSAManager(TPersistent* AOwner = nullptr);
  ~TWSAManager() override;

  bool InitialisizeWSA();
  bool UnInitialisizeWSA();
  bool IsInitialisize() const { return FIsInitialisize; }

  // The first IPv4 address of this host; empty when not started, "127.0.0.1" when the
  // host name does not resolve.
  QByteArray GetLocalIp();
  // "127.0.0.1;" followed by every IPv4 address of this host. Throws when not started.
  QByteArray GetLocalIps();
  QByteArray GetRemoteIp(const QByteArray& Name);
  // The address in network order (also stored in InAddr); -1 for an invalid text.
  qint32 MakeIpToInAddr(const QByteArray& Ip, in_addr& InAddr);
  // 0 with the first address of Name in InAddr; -1 when the name is unknown.
  int MakeNameToIp(const QByteArray& Name, in_addr& InAddr);
  QByteArray MakeIpToName(const QByteArray& Ip);
  int WSAGetLastError() const { return FLastError; }
  QByteArray WSAGetLastErrorText() const;

  // The web clients of asynchronous look-ups (GetInternetIPAsync) belong to the manager, so
  // that none outlives the program-wide objects it counts itself in. A finished client is
  // freed on the next pass of the event loop (not inside its own callback) or with the
  // manager, whichever comes first.
  TAnyHTTPClient* AddLookup(const QByteArray& Url);
  void ReleaseLookupLater(TAnyHTTPClient* Client);

 private:
  bool FIsInitialisize = false;
  int FLastError = 0;
  // Declared before the clients: they are freed first, then the pending releases dropped.
  QObject FReleaseContext;
  std::vector<std::unique_ptr<TAnyHTTPClient>> FLookups;
};

extern TWSAManager* WSAManager;

// Exactly four dot-separated groups of one to three digits, each below 256.
bool IsValidIPv4Address(const QString& Text);
bool NormalizeIPv4Address(const QString& Text, QString& Ip);
// The first usable dotted IPv4 address in a text (a web page).
bool ExtractIPv4FromText(const QString& Text, QString& Ip);
// Fetches URL (empty: the deployment setting "InternetIPURL"; when that is empty too the
// look-up is off and the result false) and picks the first address out of the page. The
// wait keeps the event loop running.
bool GetInternetIP(const QByteArray& URL, QString& Ip);
// The same without waiting: Done gets the result once the page has arrived or failed.
void GetInternetIPAsync(const QByteArray& URL, std::function<void(bool Found, const QString& Ip)> Done);
