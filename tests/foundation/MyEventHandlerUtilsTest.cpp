// The event hub: unbound events, hub-as-Sender operations, pass-through of arguments.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <type_traits>
#include <vector>

#include "MyEventHandlerUtils.h"

namespace {

// Stand-ins for objects of higher layers: the hub only passes their addresses on.
template <typename T>
T* fake(int& slot) {
  return reinterpret_cast<T*>(&slot);
}

}  // namespace

TEST(MyEventHandler, UnboundFunctionEventsReturnTheirNeutralValue) {
  TMyEventHandler hub;
  TPersistent sender;
  TMemoryStream* stream = nullptr;
  EXPECT_EQ(hub.MainformPosition(&sender), QPoint(0, 0));
  EXPECT_EQ(hub.GetCursorPos(&sender), QPoint(0, 0));
  EXPECT_EQ(hub.ShellExecuteSimple(&sender, "a.pdf", ""), -1);
  EXPECT_EQ(hub.AnyChildWindowCound(&sender), -1);
  EXPECT_FALSE(hub.IsModalFormOpen(&sender));
  EXPECT_FALSE(hub.IsModalDialogOpen(&sender));
  EXPECT_FALSE(hub.GetSystemImage(&sender, "a.pdf", stream));
  EXPECT_TRUE(hub.GetFileName("x", nullptr, "/tmp").isEmpty());
  EXPECT_TRUE(hub.GetGraficFileName("x", nullptr, "/tmp").isEmpty());
  EXPECT_TRUE(hub.ConvertOfficeToHTML(&sender, "a.docx").isEmpty());
  // Procedures do nothing.
  hub.ShutDown();
  hub.ReadyDownloadMails();
  hub.UpdateMail(nullptr, nullptr, true);
  quint32 size = 7;
  hub.ReadBytesStart(nullptr, size);
  EXPECT_EQ(size, 7u);
}

TEST(MyEventHandler, HubOperationsPassTheHubAsSender) {
  TMyEventHandler hub;
  TPersistent other;
  std::vector<TPersistent*> got;
  auto record = [&](TPersistent* s) { got.push_back(s); };
  hub.OnRestartService = record;
  hub.OnGetTagesProtokoll = record;
  hub.OnTagesProtokollIsLoaded = record;
  hub.OnSetForegroundWindow = record;
  hub.OnSaveFiles = record;
  hub.OnShutDown = record;
  hub.OnReadyDownloadMails = record;
  hub.OnMainformPosition = [&](TPersistent* s) {
    record(s);
    return QPoint(3, 4);
  };
  hub.OnGetCursorPos = [&](TPersistent* s) {
    record(s);
    return QPoint(5, 6);
  };
  hub.OnDoMouseMove = [&](TPersistent* s, int, int) { record(s); };
  hub.OnMouseClick = [&](TPersistent* s, int, int) { record(s); };
  hub.OnShowMessage = [&](TPersistent* s, const QString&) { record(s); };
  hub.OnShellExecuteSimple = [&](TPersistent* s, const QString&, const QString&) {
    record(s);
    return 42;
  };

  hub.RestartService(&other);
  hub.GetTagesProtokoll(&other);
  hub.TagesProtokollIsLoaded(&other);
  hub.SetForegroundWindow(&other);
  hub.SaveFiles(&other);
  hub.ShutDown();
  hub.ReadyDownloadMails();
  EXPECT_EQ(hub.MainformPosition(&other), QPoint(3, 4));
  EXPECT_EQ(hub.GetCursorPos(&other), QPoint(5, 6));
  hub.DoMouseMove(&other, 1, 2);
  hub.MouseClick(&other, 1, 2);
  hub.ShowMessage(&other, "x");
  EXPECT_EQ(hub.ShellExecuteSimple(&other, "a", "b"), 42);
  ASSERT_EQ(got.size(), 13u);
  for (TPersistent* s : got) EXPECT_EQ(s, &hub);
}

TEST(MyEventHandler, ArgumentsArePassedOnUnchanged) {
  TMyEventHandler hub;
  TPersistent sender;
  int a = 0, b = 0, c = 0;
  TMail* mail = fake<TMail>(a);
  TMailKonto* konto = fake<TMailKonto>(b);
  TSocketRW* rw = fake<TSocketRW>(c);

  TPersistent* gotSender = nullptr;
  TMail* gotMail = nullptr;
  TFormState gotState = fsÖffnen;
  int gotAntwort = -1;
  hub.OnAnswhereMail = [&](TPersistent* s, TMail* m, TFormState f, int t) {
    gotSender = s;
    gotMail = m;
    gotState = f;
    gotAntwort = t;
  };
  hub.AnswhereMail(&sender, mail, fsAllenAntworten, 3);
  EXPECT_EQ(gotSender, &sender);
  EXPECT_EQ(gotMail, mail);
  EXPECT_EQ(gotState, fsAllenAntworten);
  EXPECT_EQ(gotAntwort, 3);

  QByteArray folder;
  bool flags[3] = {};
  hub.OnUpdateMailStateInView = [&](TPersistent*, TMail*, const QByteArray& id, bool n, bool u, bool d) {
    folder = id;
    flags[0] = n, flags[1] = u, flags[2] = d;
  };
  hub.UpdateMailStateInView(&sender, mail, "F1", true, false, true);
  EXPECT_EQ(folder, QByteArray("F1"));
  EXPECT_TRUE(flags[0] && !flags[1] && flags[2]);

  // No Sender at all; object in the Sender place.
  TMailKonto* gotKonto = nullptr;
  hub.OnUpdateMail = [&](TMailKonto* k, TMail*, bool) { gotKonto = k; };
  hub.UpdateMail(konto, mail, false);
  EXPECT_EQ(gotKonto, konto);
  gotMail = nullptr;
  hub.OnPrintMail = [&](TMail* m) { gotMail = m; };
  hub.PrintMail(mail);
  EXPECT_EQ(gotMail, mail);

  // var parameters reach the raiser back.
  TSocketRW* gotRw = nullptr;
  hub.OnReadBytesStart = [&](TSocketRW* s, quint32& size) {
    gotRw = s;
    size *= 2;
  };
  quint32 size = 21;
  hub.ReadBytesStart(rw, size);
  EXPECT_EQ(gotRw, rw);
  EXPECT_EQ(size, 42u);

  hub.OnGetFileName = [](const QString& existing, QObject*, const QString& dir) {
    return dir + "/" + existing;
  };
  EXPECT_EQ(hub.GetFileName("a.txt", nullptr, "/d"), QStringLiteral("/d/a.txt"));
}

TEST(MyEventHandler, BindingReplacesTheHandler) {
  TMyEventHandler hub;
  int first = 0, second = 0;
  hub.OnUpdateMainView = [&](TPersistent*) { ++first; };
  hub.OnUpdateMainView = [&](TPersistent*) { ++second; };
  hub.UpdateMainView(nullptr);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST(MyEventHandler, FormStateOrdinals) {
  EXPECT_EQ(int(fsÖffnen), 0);
  EXPECT_EQ(int(fsAntworten), 1);
  EXPECT_EQ(int(fsAllenAntworten), 2);
  EXPECT_EQ(int(fsWeiterleiten), 3);
  EXPECT_EQ(int(fsNeu), 4);
  EXPECT_EQ(int(fsExtern), 5);
  EXPECT_NE(MyEventHandler, nullptr);
}

// ---------------------------------------------------------------------------------------
// Every event of the hub from one table: unbound it does nothing and gives its neutral value;
// bound, its own raising operation (and no other) calls it with the arguments as given, the
// hub itself as Sender where the operation says so, and hands back the handler's result.

namespace {

TPersistent gSender;
int gSlot = 0;

template <class T>
T argument() {
  using V = std::decay_t<T>;
  if constexpr (std::is_same_v<V, TPersistent*>)
    return &gSender;
  else if constexpr (std::is_pointer_v<V>)
    return reinterpret_cast<V>(&gSlot);
  else if constexpr (std::is_same_v<V, QString>)
    return QStringLiteral("Text");
  else if constexpr (std::is_same_v<V, QByteArray>)
    return QByteArray("Bytes");
  else if constexpr (std::is_same_v<V, QStringList>)
    return QStringList{"a", "b"};
  else if constexpr (std::is_same_v<V, bool>)
    return true;
  else if constexpr (std::is_same_v<V, TFormState>)
    return fsWeiterleiten;
  else if constexpr (std::is_integral_v<V>)
    return V(7);
  else
    return V([](TPersistent*, quint32) {});
}

// What a bound handler hands back, and what an unbound event gives.
template <class R>
R handlerResult() {
  if constexpr (std::is_same_v<R, QPoint>)
    return QPoint(3, 4);
  else if constexpr (std::is_same_v<R, QString>)
    return QStringLiteral("Ergebnis");
  else if constexpr (std::is_same_v<R, bool>)
    return true;
  else if constexpr (std::is_same_v<R, int>)
    return 42;
}
template <class R>
R neutralResult() {
  if constexpr (std::is_same_v<R, int>)
    return -1;
  else
    return R{};
}

template <class M>
struct RaiseTraits;
template <class R, class... P>
struct RaiseTraits<R (TMyEventHandler::*)(P...)> {
  using Result = R;
  using Values = std::tuple<std::decay_t<P>...>;
};

struct Call {
  QString event;
  std::vector<const void*> pointers;  // the pointer arguments in order
};

struct EventRow {
  const char* name;
  std::function<void(TMyEventHandler&, std::vector<Call>&)> bind;
  // Raises the event; false when the result differs from the one expected.
  std::function<bool(TMyEventHandler&, bool bound)> raise;
  bool hubSender;
};

template <class A>
void notePointer(std::vector<const void*>& out, const A& a) {
  if constexpr (std::is_pointer_v<std::decay_t<A>>) out.push_back(static_cast<const void*>(a));
}

template <auto Event, auto Raise>
EventRow eventRow(const char* name, bool hubSender) {
  using Traits = RaiseTraits<decltype(Raise)>;
  using R = typename Traits::Result;
  EventRow row;
  row.name = name;
  row.hubSender = hubSender;
  row.bind = [name](TMyEventHandler& hub, std::vector<Call>& calls) {
    hub.*Event = [name, &calls](auto&&... a) {
      Call call{QString::fromLatin1(name), {}};
      (notePointer(call.pointers, a), ...);
      calls.push_back(call);
      if constexpr (!std::is_void_v<R>) return handlerResult<R>();
    };
  };
  row.raise = [](TMyEventHandler& hub, bool bound) {
    typename Traits::Values values{};
    std::apply([](auto&... v) { ((v = argument<std::decay_t<decltype(v)>>()), ...); }, values);
    if constexpr (std::is_void_v<R>) {
      std::apply([&hub](auto&... v) { (hub.*Raise)(v...); }, values);
      return true;
    } else {
      const R r = std::apply([&hub](auto&... v) { return (hub.*Raise)(v...); }, values);
      return r == (bound ? handlerResult<R>() : neutralResult<R>());
    }
  };
  return row;
}

#define EVENT(N) eventRow<&TMyEventHandler::On##N, &TMyEventHandler::N>(#N, false)
#define HUB(N) eventRow<&TMyEventHandler::On##N, &TMyEventHandler::N>(#N, true)

std::vector<EventRow> allEvents() {
  return {EVENT(InfoRestartApp),
          HUB(MainformPosition),
          HUB(GetCursorPos),
          HUB(DoMouseMove),
          HUB(MouseClick),
          HUB(ShutDown),
          HUB(ShowMessage),
          HUB(ShellExecuteSimple),
          HUB(SetForegroundWindow),
          EVENT(UpdateMainBar),
          EVENT(UpdateMainView),
          EVENT(RepaintMainView),
          EVENT(SetCaption),
          EVENT(WM_WINDOWPOSCHANGING),
          EVENT(AnyChildWindowCound),
          EVENT(IsModalFormOpen),
          EVENT(IsModalDialogOpen),
          EVENT(ShowProgressBar),
          EVENT(ShowBottomText),
          EVENT(ShowInfo),
          EVENT(ShowUrl),
          EVENT(GetSystemImage),
          EVENT(GetColorPicker),
          EVENT(GetFileName),
          EVENT(GetGraficFileName),
          HUB(SaveFiles),
          EVENT(CheckOnlineUpdate),
          EVENT(TakeDragDrop),
          EVENT(CleanErrorDisplay),
          EVENT(ConvertOfficeToHTML),
          EVENT(ShowMail),
          EVENT(PrintMail),
          EVENT(NewMail),
          EVENT(AnswhereMail),
          EVENT(ShowMailTechnisch),
          EVENT(ShowAttachment),
          EVENT(UpdateMail),
          EVENT(DeleteMail),
          EVENT(UpdateMailStateInView),
          EVENT(UpdateGelesenStateInView),
          EVENT(IMAPAnswheredMailState),
          HUB(ReadyDownloadMails),
          EVENT(MailsAbrufen),
          EVENT(DownloadThisAccount),
          EVENT(MailsBeiProviderLöschen),
          EVENT(AfterDeletePop3),
          EVENT(OrdnerAbonnieren),
          EVENT(OrdnerAlsGelesenMarkieren),
          EVENT(UpdateIMAPConnenctionState),
          EVENT(IndyIMAPManagerOnError),
          EVENT(AddToSearchManager),
          EVENT(ShowSearchManager),
          EVENT(CloseFireMonkeyFormShowMail),
          EVENT(CloseFireMonkeyFormAnswhereMail),
          EVENT(CloseAnyWindowFromMail),
          EVENT(EditHTMLTable),
          EVENT(EditHTMLLinie),
          EVENT(EditHTMLBild),
          EVENT(EditSignatur),
          EVENT(EditJunkItem),
          EVENT(EditJunkItemFrmIsClose),
          EVENT(OpenVCard),
          EVENT(EditKontakt),
          EVENT(EditKontaktFrmIsClose),
          EVENT(VisitenKarteZuordnen),
          EVENT(TakeCheckedKontakte),
          EVENT(NeuerVCardKontakt),
          EVENT(EditVisitenKarte),
          EVENT(UpdateKontaktVisitenKarte),
          EVENT(FotoBearbeiten),
          EVENT(UpdateKontaktCropImage),
          EVENT(EditTermin),
          EVENT(EditTerminFrmIsClose),
          EVENT(RefreshKalender),
          EVENT(SendDateItem),
          EVENT(ShowErinnerung),
          EVENT(CloseAnyWindowFromDateItem),
          EVENT(OpenImportDateItems),
          EVENT(OpenExportDateItems),
          EVENT(SendMailServerToService),
          EVENT(SendMailMessageToService),
          EVENT(SendMailKontoToService),
          EVENT(SendMailKontoIndexToService),
          EVENT(SendLocalFoldersToService),
          EVENT(SendKategorieToService),
          EVENT(SendKontaktGruppeToService),
          EVENT(SendDateItemsGroupToService),
          EVENT(SendDateItemToService),
          EVENT(SendJunkItemToService),
          EVENT(SendOptionsToService),
          HUB(RestartService),
          EVENT(GetServiceOptions),
          EVENT(GetServiceValues),
          HUB(GetTagesProtokoll),
          EVENT(ServiceOptionsIsLoaded),
          EVENT(ServiceValuesIsLoaded),
          HUB(TagesProtokollIsLoaded),
          EVENT(TakeServiceOptions),
          EVENT(UpdateServiceConnectionState),
          EVENT(ShowPop3Balloon),
          EVENT(ReadBytesStart),
          EVENT(ReadBytesRead),
          EVENT(ReadBytesEnd),
          EVENT(EditMailServerProtocol),
          EVENT(EditMailMessage),
          EVENT(InfoDeleteMailServer),
          EVENT(SendMailMessageToView),
          EVENT(SendMailMessageEventToView),
          EVENT(SendToMuchParticipantToViewer),
          EVENT(SendUnknownParticipantToViewer),
          EVENT(SendMailMessageNotFoundToView),
          EVENT(RequestMailMessageFromServer),
          EVENT(NotConnectedMailMessage),
          EVENT(UpdateMailServerConnectionState),
          EVENT(UpdateMailServerConnectionStates),
          EVENT(UpdateMailServerToMuchParticipants),
          EVENT(UpdateMailServerUnknownParticipant),
          EVENT(SendHasDocumentScanToView),
          EVENT(SendIndexErrorView)};
}

#undef EVENT
#undef HUB

}  // namespace

TEST(MyEventHandler, EveryEventFromOneTable) {
  const std::vector<EventRow> rows = allEvents();
  ASSERT_EQ(rows.size(), 119u);  // the hub's published events
  TMyEventHandler hub;
  std::vector<Call> calls;
  for (const EventRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(row.raise(hub, false)) << "unbound: not the neutral value";
    EXPECT_TRUE(calls.empty());
    row.bind(hub, calls);
  }
  for (const EventRow& row : rows) {
    SCOPED_TRACE(row.name);
    calls.clear();
    EXPECT_TRUE(row.raise(hub, true)) << "the handler's result is not handed back";
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].event, QString::fromLatin1(row.name));
    // Pointer arguments arrive as given; a Sender that the operation replaces is the hub.
    for (size_t i = 0; i < calls[0].pointers.size(); ++i) {
      const void* p = calls[0].pointers[i];
      if (row.hubSender && i == 0)
        EXPECT_EQ(p, static_cast<const void*>(static_cast<TPersistent*>(&hub)));
      else
        EXPECT_TRUE(p == &gSender || p == &gSlot) << "argument " << i;
    }
  }
}
