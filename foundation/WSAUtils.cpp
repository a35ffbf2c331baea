/*
 * Finds IPv4 addresses of this host and of other names through the system resolver, checks and
 * extracts dotted address texts, and learns the public address from a web page. GetInternetIP
 * waits for the page, while GetInternetIPAsync gets it through a client held by WSAManager; both
 * hand the page to EvaluatePage, which relies on ExtractIPv4FromText and NormalizeIPv4Address.
 * WSAManager must be set before an asynchronous look-up that has a URL. The started flag gates
 * only the two local address queries.
 */
#include "WSAUtils.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "DataRoot.h"
#include "DebugManagerUtils.h"
#include "HTTPUtils.h"
#include "ProtocolUtils.h"

VELMORA_PROPERTIES(TWSAManager)

namespace {

struct AddrInfoFree {
  void operator()(addrinfo* A) const { freeaddrinfo(A); }
};

// Returns the resolver's list, which frees itself, or null for an empty or unknown name. The
// AF_INET hint is what lets the callers cast ai_addr to sockaddr_in; the stream hint keeps an
// address from being listed once per socket type.
std::unique_ptr<addrinfo, AddrInfoFree> Resolve(const QByteArray& Name) {
  addrinfo Hints{};
  Hints.ai_family = AF_INET;
  Hints.ai_socktype = SOCK_STREAM;
  addrinfo* Res = nullptr;
  if (Name.isEmpty() || getaddrinfo(Name.constData(), nullptr, &Hints, &Res) != 0) return nullptr;
  return std::unique_ptr<addrinfo, AddrInfoFree>(Res);
}

QByteArray Dotted(const addrinfo* A) {
  char Buf[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(A->ai_addr)->sin_addr, Buf, sizeof Buf);
  return QByteArray(Buf);
}

QString ErrorName(int Err) {
  switch (Err) {
    case EFAULT:
      return QStringLiteral("WSAEFAULT");
    case ENETDOWN:
      return QStringLiteral("WSAENETDOWN");
    case EINPROGRESS:
      return QStringLiteral("WSAEINPROGRESS");
    default:
      return {};
  }
}

bool HostName(QByteArray& Name, int& Err) {
  char Buf[256] = {};
  // One byte less than the buffer holds, so the zeroed last byte ends the text even if the name
  // was cut.
  if (gethostname(Buf, 255) != 0) {
    Err = errno;
    return false;
  }
  Name = QByteArray(Buf);
  return true;
}

}  // namespace

TWSAManager* WSAManager = nullptr;

TWSAManager::TWSAManager(TPersistent* AOwner) : TStreamableClass(AOwner) {
  InitialisizeWSA();
}

// Defaulted here and not in the header, because freeing the clients needs the full TAnyHTTPClient,
// which the header only declares.
TWSAManager::~TWSAManager() = default;

TAnyHTTPClient* TWSAManager::AddLookup(const QByteArray& Url) {
  FLookups.push_back(std::make_unique<TAnyHTTPClient>(nullptr, Url));
  // The manager keeps ownership; the pointer stays valid when FLookups grows, since only the
  // owning pointers move.
  return FLookups.back().get();
}

void TWSAManager::ReleaseLookupLater(TAnyHTTPClient* Client) {
  QMetaObject::invokeMethod(
      &FReleaseContext,
      [this, Client] {
        // Takes the client out of the list first and frees it at the end of the lambda, after the
        // empty slot is gone. A client no longer in the list matches nothing.
        std::unique_ptr<TAnyHTTPClient> Done;
        for (auto& L : FLookups)
          if (L.get() == Client) Done = std::move(L);
        std::erase(FLookups, nullptr);
      },
      Qt::QueuedConnection);
}

// Sets only the flag, as sockets need no start-up call here; the result tells whether the state
// changed.
bool TWSAManager::InitialisizeWSA() {
  if (FIsInitialisize) return false;
  FIsInitialisize = true;
  return true;
}

bool TWSAManager::UnInitialisizeWSA() {
  if (!FIsInitialisize) return false;
  FIsInitialisize = false;
  return true;
}

QByteArray TWSAManager::GetLocalIp() {
  if (!FIsInitialisize) return {};
  QByteArray Name;
  if (!HostName(Name, FLastError)) {
    ProtocolManager->SendToMainThread(ptError, "TWSAManager.GetLocalIp... " + ErrorName(FLastError));
    return "Error in GetLocalIps...";
  }
  const auto Res = Resolve(Name);
  return Res ? Dotted(Res.get()) : QByteArray("127.0.0.1");
}

QByteArray TWSAManager::GetLocalIps() {
  if (!FIsInitialisize) throw std::runtime_error("WSA not initialisize!");
  QByteArray Name;
  if (!HostName(Name, FLastError)) {
    ProtocolManager->SendToMainThread(ptError, "TWSAManager.GetLocalIps... " + ErrorName(FLastError));
    return {};
  }
  QByteArray Result = "127.0.0.1";
  const auto Res = Resolve(Name);
  for (const addrinfo* A = Res.get(); A; A = A->ai_next) Result += ';' + Dotted(A);
  return Result;
}

QByteArray TWSAManager::GetRemoteIp(const QByteArray& Name) {
  const auto Res = Resolve(Name);
  return Res ? Dotted(Res.get()) : QByteArray();
}

qint32 TWSAManager::MakeIpToInAddr(const QByteArray& Ip, in_addr& InAddr) {
  InAddr.s_addr = inet_addr(Ip.constData());
  // inet_addr reports an invalid text with all bits set, which reads as -1 once signed.
  return qint32(InAddr.s_addr);
}

int TWSAManager::MakeNameToIp(const QByteArray& Name, in_addr& InAddr) {
  std::memset(&InAddr, 0, sizeof InAddr);
  const auto Res = Resolve(Name);
  if (!Res) return -1;
  InAddr = reinterpret_cast<const sockaddr_in*>(Res->ai_addr)->sin_addr;
  return 0;
}

QByteArray TWSAManager::MakeIpToName(const QByteArray& Ip) {
  sockaddr_in Sa{};
  Sa.sin_family = AF_INET;
  if (inet_pton(AF_INET, Ip.constData(), &Sa.sin_addr) != 1) return {};
  char Host[NI_MAXHOST] = {};
  // NI_NAMEREQD turns a missing host name into a failure; without it the call would return the
  // number as text.
  if (getnameinfo(reinterpret_cast<sockaddr*>(&Sa), sizeof Sa, Host, sizeof Host, nullptr, 0, NI_NAMEREQD) !=
      0)
    return {};
  return QByteArray(Host);
}

QByteArray TWSAManager::WSAGetLastErrorText() const {
  return (QByteArray::number(FLastError) + ": " + QByteArray(std::strerror(FLastError))).left(256);
}

bool IsValidIPv4Address(const QString& Text) {
  // 15 characters are four groups of three digits and three dots.
  if (Text.isEmpty() || Text.size() > 15 || Text.startsWith(u'.')) return false;
  int Dots = 0, Digits = 0, Value = 0;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const QChar C = Text[i];
    if (C == u'.') {
      ++Dots;
      // A digit must follow each dot, which rules out "1..2" and a dot at the end. isDigit also
      // accepts digits of other scripts, hence the comparison with '9'.
      if (i + 1 >= Text.size() || !Text[i + 1].isDigit() || Text[i + 1].unicode() > '9') return false;
      Digits = 0;
      Value = 0;
    } else if (C >= u'0' && C <= u'9') {
      if (Digits >= 3) return false;
      Value = Value * 10 + (C.unicode() - '0');
      ++Digits;
      if (Value > 255) return false;
    } else {
      return false;
    }
  }
  // Four groups exactly: a fifth group is no IPv4 address.
  return Dots == 3;
}

bool NormalizeIPv4Address(const QString& Text, QString& Ip) {
  Ip = Text;
  const QStringList Parts = Text.split(u'.');
  if (Parts.size() < 4) return false;
  QStringList Out;
  for (int i = 0; i < 4; ++i) {
    const QString& P = Parts[i];
    // Nine digits at most still fit an int, so toInt cannot overflow before the range check.
    if (P.isEmpty() || P.size() > 9) return false;
    for (QChar C : P)
      if (C < u'0' || C > u'9') return false;
    const int V = P.toInt();
    if (V > 255) return false;
    Out << QString::number(V);
  }
  Ip = Out.join(u'.');
  return true;
}

bool ExtractIPv4FromText(const QString& Text, QString& Ip) {
  Ip.clear();
  QString Groups[4];
  int Counter = 0;
  bool InRun = false;
  auto Clear = [&] {
    for (QString& G : Groups) G.clear();
    Counter = 0;
  };
  // The end of the text closes a run like any other character.
  for (qsizetype i = 0; i <= Text.size(); ++i) {
    const QChar C = i < Text.size() ? Text[i] : QChar(u' ');
    const bool Digit = C >= u'0' && C <= u'9';
    if (!InRun) {
      if (Digit) {
        Clear();
        Counter = 1;
        Groups[0] += C;
        InRun = true;
      }
      continue;
    }
    if (Digit) {
      if (Counter == 0) Counter = 1;
      Groups[Counter - 1] += C;
    } else if (C == u'.') {
      if (Counter == 0) continue;
      if (Counter == 4) {
        Clear();  // a fifth group: drop the run, the next digit starts a new one
      } else {
        ++Counter;
      }
    } else {
      InRun = false;
      if (!Groups[0].isEmpty() && !Groups[1].isEmpty() && !Groups[2].isEmpty() && !Groups[3].isEmpty()) {
        // Normalizing writes its output even when it fails, so a separate text keeps Ip empty
        // until an address is accepted.
        QString Candidate;
        if (NormalizeIPv4Address(Groups[0] + u'.' + Groups[1] + u'.' + Groups[2] + u'.' + Groups[3],
                                 Candidate)) {
          Ip = Candidate;
          return true;
        }
      }
      Clear();
    }
  }
  return false;
}

namespace {

QByteArray InternetIPURL(const QByteArray& URL) {
  if (!URL.isEmpty()) return URL;
  return platform::deploymentSetting(QStringLiteral("InternetIPURL"), QString()).toUtf8();
}

bool EvaluatePage(const QByteArray& Page, QString& Ip) {
  // Latin-1 turns each byte into one character, so the digits and dots of an ASCII-based page
  // survive whatever its encoding.
  if (ExtractIPv4FromText(QString::fromLatin1(Page), Ip)) {
    if (DebugManager->DisplayMessage(200))
      ProtocolManager->SendToMainThread(ptInfoDetail, "IP-Adresse im Internet ist " + Ip);
    return true;
  }
  Ip.clear();
  if (DebugManager->DisplayMessage(201))
    ProtocolManager->SendToMainThread(ptError, QStringLiteral("IP-Adresse konnte nicht ermittelt werden!"));
  return false;
}

}  // namespace

bool GetInternetIP(const QByteArray& URL, QString& Ip) {
  Ip.clear();
  if (DebugManager->DisplayMessage(205))
    ProtocolManager->SendToMainThread(ptDebug, QStringLiteral("GetInternetIP..."));
  const QByteArray Url = InternetIPURL(URL);
  if (Url.isEmpty()) return false;
  try {
    TAnyHTTPClient Client(nullptr, Url);
    Client.PrepareConnection();
    Client.Get();
    if (Client.LastResponseError != 0) return false;
    return EvaluatePage(Client.ResponseStr(), Ip);
  } catch (const std::exception& E) {
    ProtocolManager->SendToMainThread(ptException, "GetInternetIP... " + QString::fromUtf8(E.what()));
    return false;
  }
}

void GetInternetIPAsync(const QByteArray& URL, std::function<void(bool, const QString&)> Done) {
  if (DebugManager->DisplayMessage(205))
    ProtocolManager->SendToMainThread(ptDebug, QStringLiteral("GetInternetIP..."));
  const QByteArray Url = InternetIPURL(URL);
  if (Url.isEmpty()) {
    // Here Done runs before this function returns, so callers must be ready for an immediate
    // answer.
    if (Done) Done(false, QString());
    return;
  }
  TAnyHTTPClient* C = WSAManager->AddLookup(Url);
  // The handler being run is cleared (destroyed) by the release steps, so everything it
  // needs is taken out first.
  auto Finish = [C, Done](bool Found, const QString& Ip) {
    // With both handlers cleared, Done cannot be called a second time for this look-up.
    C->OnGetResponseError = nullptr;
    C->OnGetResponseData = nullptr;
    // Only queues the release, so C outlives the callback that is still running.
    WSAManager->ReleaseLookupLater(C);
    if (Done) Done(Found, Ip);
  };
  C->OnGetResponseData = [Finish](QObject*, const QByteArray& Data) {
    auto F = Finish;
    QString Ip;
    const bool Found = EvaluatePage(Data, Ip);
    F(Found, Ip);
  };
  C->OnGetResponseError = [Finish](QObject*, int) {
    auto F = Finish;
    F(false, QString());
  };
  // Both handlers are in place before the request starts, so an early answer or error is not lost.
  C->PrepareConnection();
  C->GetASync();
}
