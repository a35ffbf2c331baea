// The calendar record: its stored form pinned byte for byte, the hour columns and row
// heights, change propagation, the reminder check (due times, series members, snooze,
// reminders already given, client and service), and appointments as iCalendar events read
// back by python-icalendar and by libical.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include "ApplicationUtils.h"
#include "DateUtils.h"
#include "KalenderUtils.h"
#include "LibIcal.h"
#include "MailKontenTblUtils.h"
#include "MyEventHandlerUtils.h"
#include "ProtocolUtils.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "VCalendarTblUtils.h"
#include "ZoneScope.h"

using testsupport::hex;

namespace {

// A stand-alone record: end position, Integer1 0, then the fields.
QByteArray design(const char* end, const char* font, const char* back, bool bold) {
  return hex(end) + hex("00000000") + hex(font) + hex(back) + hex(bold ? "01000000" : "00000000");
}

QByteArray newKalenderRecord() {
  const char* black = "000000FF";
  const char* white = "FFFFFFFF";
  QByteArray b;
  b += hex("0C020000");           // end position 524
  b += hex("00000000");           // Integer1
  b += hex("01000000");           // KalenderShowMode ksmYearsMonthsOnTopDynamicWeekend
  b += hex("F0000000 00000000");  // ColorPool: end position 240, Integer1
  b += design("28000000", "AA2B12FF", "FFD8C5FF", true);           // YearColor
  b += design("3C000000", "AA2B12FF", "FFD8C5FF", false);          // MonthColor
  b += design("50000000", "AA2B12FF", "FFD8C5FF", false);          // FixedColumnColor
  b += design("64000000", black, "C8F1FFFF", false);               // SuturdayColor
  b += design("78000000", black, "BDE3F6FF", false);               // SundayColor
  b += design("8C000000", black, "C8F1FFFF", false);               // HolidayColor
  b += design("A0000000", black, white, false);                    // ExtraDayColor
  b += design("B4000000", black, white, false);                    // EmptyCellColor
  b += design("C8000000", "0000FFFF", white, false);               // TodayColor
  b += design("DC000000", black, white, false);                    // InvalideColor
  b += design("F0000000", black, white, false);                    // NormalColor
  b += hex("01000000");                                            // ShowHolidays
  b += hex("08000000") + "Segoe UI";                               // DefaultFontName
  b += hex("0000000000002840");                                    // DefaultFontSize 12
  b += hex("000000FF");                                            // DefaultFontColor
  b += hex("01000000");                                            // ShowExtraDays
  b += hex("00000000");                                            // HideSondertage
  b += hex("08000000") + "Segoe UI" + hex("0000000000002840");     // XXL font, size
  b += hex("08000000") + "Segoe UI" + hex("0000000000002840");     // large font, size
  b += hex("00000000");                                            // DateItemsGroups: no calendar
  b += hex("0000000000003940 0000000000003940 0000000000004E40");  // row heights 25, 25, 60
  b += hex("0000000000806140 0000000000006E40 0000000000807140");  // 140, 240, 280
  b += hex("E6C2B1FF");                                            // SelectColor
  b += hex("00000000");                                            // ShowFerien_weg
  b += hex("3C000000");                                            // sound file, 60 characters
  for (char c : QByteArray("/usr/share/sounds/freedesktop/stereo/alarm-clock-elapsed.oga"))
    b += QByteArray(1, c) + '\0';
  b += hex("555555555555D53F 000000000000E83F 555555555555A53F");  // 08:00, 18:00, 01:00
  return b;
}

}  // namespace

TEST(Kalender, NewRecordStoredForm) {
  TKalender k;
  EXPECT_FALSE(k.Changed);
  EXPECT_FALSE(k.ColorPool().Changed);
  const QByteArray expected = newKalenderRecord();
  ASSERT_EQ(expected.size(), 524);
  EXPECT_EQ(k.SaveToString(), expected);

  TKalender other;
  other.SetKalenderShowMode(ksmList);
  other.ColorPool().TodayColor.SetBold(true);
  ASSERT_TRUE(other.LoadFromString(expected));
  EXPECT_EQ(other.KalenderShowMode(), ksmYearsMonthsOnTopDynamicWeekend);
  EXPECT_FALSE(other.ColorPool().TodayColor.Bold());
  EXPECT_EQ(other.SaveToString(), expected);
}

TEST(Kalender, HourColumns) {
  struct Case {
    int from, until, step;  // minutes
    int columns;
    int fromAfter, untilAfter, stepAfter;
  };
  const Case cases[] = {
      {600, 540, 60, 12, 480, 1080, 60},   // end before begin: reset
      {480, 1110, 60, 12, 480, 1110, 60},  // 10.5 steps round to 10
      {480, 1170, 60, 14, 480, 1170, 60},  // 11.5 steps round to 12
      {480, 600, 30, 6, 480, 600, 30},     //
      {480, 1080, 0, 12, 480, 1080, 60},   // a step of zero resets too
      {480, 480, 60, 12, 480, 1080, 60},   // equal: reset
  };
  for (const Case& c : cases) {
    TKalender k;
    k.SetFromHour(c.from / 1440.0);
    k.SetUntilHour(c.until / 1440.0);
    k.SetHourStep(c.step / 1440.0);
    EXPECT_EQ(k.CalcHourColumns(), c.columns) << c.from << " " << c.until << " " << c.step;
    EXPECT_NEAR(k.FromHour() * 1440, c.fromAfter, 1e-6);
    EXPECT_NEAR(k.UntilHour() * 1440, c.untilAfter, 1e-6);
    EXPECT_NEAR(k.HourStep() * 1440, c.stepAfter, 1e-6);
  }
}

TEST(Kalender, ActiveRowHeightFollowsTheShowMode) {
  TKalender k;
  const float heights[] = {25, 25, 60, 140, 240, 280, 0};
  for (int mode = 0; mode <= ksmList; ++mode) {
    k.SetKalenderShowMode(TKalenderShowMode(mode));
    EXPECT_EQ(k.GetActiveRowHeight(), heights[mode]) << mode;
    k.SetActiveRowHeight(77);
    EXPECT_EQ(k.GetActiveRowHeight(), mode == ksmList ? 0.0f : 77.0f) << mode;
  }
  EXPECT_EQ(k.DefaultRowHeight1(), 77);
  EXPECT_EQ(k.DefaultRowHeight6(), 77);
}

TEST(Kalender, ChangesReachTheRecord) {
  TKalender k;
  k.ColorPool().TodayColor.SetBackColor(0xFF00FF00);
  EXPECT_TRUE(k.ColorPool().TodayColor.Changed);
  EXPECT_TRUE(k.ColorPool().Changed);
  EXPECT_TRUE(k.Changed);

  TKalender k2;
  TDateItemsGroup* g = k2.DateItemsGroups().Add();
  k2.Changed = false;
  TDateItem* d = g->DateItems().Add();
  k2.Changed = false;
  d->Erinnerung().SetActive(true);
  EXPECT_TRUE(k2.Changed);
}

TEST(Kalender, FirstLastAndSearches) {
  TKalender k;
  EXPECT_DOUBLE_EQ(k.GetFirstDateTime(), EncodeDate(2099, 1, 1));
  EXPECT_DOUBLE_EQ(k.GetLastDateTime(), 0);
  TDateItemsGroup* a = k.DateItemsGroups().Add();
  TDateItemsGroup* b = k.DateItemsGroups().Add();
  TDateItem* d1 = a->DateItems().Add();
  d1->SetBeginDateTime(EncodeDate(2024, 5, 1));
  d1->SetEndDateTime(EncodeDate(2024, 5, 3));
  TDateItem* d2 = b->DateItems().Add();
  d2->SetBeginDateTime(EncodeDate(2024, 4, 1));
  d2->SetEndDateTime(EncodeDate(2024, 4, 2));
  d2->SetMerken(true);
  d2->Found = true;
  EXPECT_DOUBLE_EQ(k.GetFirstDateTime(), EncodeDate(2024, 4, 1));
  EXPECT_DOUBLE_EQ(k.GetLastDateTime(), EncodeDate(2024, 5, 3));
  EXPECT_EQ(k.DateItemOfID(d2->ID()), d2);
  EXPECT_EQ(k.DateItemOfID("none"), nullptr);
  EXPECT_EQ(k.GemerktCount(), 1);

  std::vector<TDateItem*> sent;
  MyEventHandler->OnSendDateItemToService = [&](TDateItemsGroup* g, TDateItem* d, bool del) {
    EXPECT_EQ(g, b);
    EXPECT_FALSE(del);
    sent.push_back(d);
  };
  k.ClearMerkFlag();
  MyEventHandler->OnSendDateItemToService = nullptr;
  EXPECT_EQ(sent, std::vector<TDateItem*>{d2});
  EXPECT_EQ(k.GemerktCount(), 0);
  k.ClearFoundFlag();
  EXPECT_FALSE(d2->Found);
}

TEST(Kalender, GlobalRecordRunsTheMinuteTimer) {
  ASSERT_TRUE(Kalender);
  ASSERT_TRUE(Kalender->TimerErinnerungen());
  EXPECT_EQ(Kalender->TimerErinnerungen()->interval(), 60000);
  EXPECT_TRUE(Kalender->TimerErinnerungen()->isActive());
}

// ---------------------------------------------------------------------------------------
// Reminders

namespace {

const double kNow = EncodeDate(2024, 3, 10) + EncodeTime(12, 0, 0, 0);
const double kMinute = 1.0 / 1440;

// Records what the reminder check asked of the hub, for the test's lifetime.
struct HubRecorder {
  std::vector<TDateItem*> shown;
  QStringList opened;
  QStringList played;
  bool service;
  explicit HubRecorder(bool Service) : service(Service) {
    MyEventHandler->OnShowErinnerung = [this](TPersistent*, TDateItem* d) { shown.push_back(d); };
    MyEventHandler->OnShellExecuteSimple = [this](TPersistent*, const QString& f, const QString&) {
      opened << f;
      return 0;
    };
    MailDataHooks->RunningAsService = [Service] { return Service; };
    MailDataHooks->PlaySound = [this](const QString& f) { played << f; };
  }
  ~HubRecorder() {
    MyEventHandler->OnShowErinnerung = nullptr;
    MyEventHandler->OnShellExecuteSimple = nullptr;
    MailDataHooks->RunningAsService = nullptr;
    MailDataHooks->PlaySound = nullptr;
  }
};

// A sound file that exists (the reminder plays only files that are there).
QString alarmSound() {
  static const QString file = [] {
    const QString f = testsupport::dataRoot() + "/alarm.wav";
    testsupport::writeFile(f, "RIFF");
    return f;
  }();
  return file;
}

struct ReminderCase {
  const char* what;
  bool active;
  double am;  // relative to now, in minutes
  double erinnertAm, erinnertAmOverService;
  bool messageBox;
  bool sound, program;
  bool givenByClient, givenByService;
};

}  // namespace

TEST(KalenderErinnerungen, DueTable) {
  const ReminderCase cases[] = {
      {"due, not given", true, -5, 0, 0, true, false, false, true, true},
      {"due exactly now", true, 0, 0, 0, true, false, false, true, true},
      {"not yet due", true, 1, 0, 0, true, false, false, false, false},
      {"inactive", false, -60, 0, 0, true, false, false, false, false},
      {"given by the client", true, -5, kNow - 1, 0, true, false, false, false, false},
      {"given by the service", true, -5, 0, kNow - 1, true, false, false, true, false},
      {"stamp 1.0 counts as not given", true, -5, 1.0, 1.0, true, false, false, true, true},
      {"no message box, sound and program", true, -5, 0, 0, false, true, true, true, true},
  };
  for (bool service : {false, true}) {
    for (const ReminderCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (service ? " (service)" : " (client)"));
      HubRecorder hub(service);
      TKalender k;
      k.NowProvider = [] { return kNow; };
      TDateItem* d = k.DateItemsGroups().Add()->DateItems().Add();
      TErinnerung& r = d->Erinnerung();
      r.SetActive(c.active);
      r.SetAm(kNow + c.am * kMinute);
      r.SetErinnertAm(c.erinnertAm);
      r.SetErinnertAmOverService(c.erinnertAmOverService);
      r.SetShowMessageBox(c.messageBox);
      if (c.sound) r.SetSoundFile(alarmSound());
      if (c.program) r.SetProgramFile(QStringLiteral("/bin/erinnerung"));
      k.CheckTerminErinnerungen();
      const bool given = service ? c.givenByService : c.givenByClient;
      if (given) {
        EXPECT_DOUBLE_EQ(service ? r.ErinnertAmOverService() : r.ErinnertAm(), kNow);
        EXPECT_DOUBLE_EQ(service ? r.ErinnertAm() : r.ErinnertAmOverService(),
                         service ? c.erinnertAm : c.erinnertAmOverService);
      } else {
        EXPECT_DOUBLE_EQ(r.ErinnertAm(), c.erinnertAm);
        EXPECT_DOUBLE_EQ(r.ErinnertAmOverService(), c.erinnertAmOverService);
      }
      EXPECT_EQ(hub.shown.size(), given && c.messageBox ? 1u : 0u);
      QStringList opened, played;
      if (given && !service && c.sound) played << alarmSound();
      if (given && !service && c.program) opened << QStringLiteral("/bin/erinnerung");
      EXPECT_EQ(hub.opened, opened);
      EXPECT_EQ(hub.played, played);
      // A second tick gives nothing again.
      hub.shown.clear();
      k.CheckTerminErinnerungen();
      EXPECT_TRUE(hub.shown.empty());
    }
  }
}

// The default reminder sound is one that a Debian desktop has; a sound file that is missing
// (a Windows path of an older record) plays nothing and says so in one line.
TEST(KalenderErinnerungen, DefaultSoundExistsAndAMissingOneIsSkipped) {
  TKalender k;
  EXPECT_TRUE(k.DefaultErinnerungSoundFile().startsWith("/usr/share/sounds/"));
  EXPECT_TRUE(QFileInfo(k.DefaultErinnerungSoundFile()).isFile())
      << "sound-theme-freedesktop is not installed: " << k.DefaultErinnerungSoundFile().toStdString();

  HubRecorder hub(false);
  int warnings = 0, beeps = 0;
  ProtocolManager->OnSendProtocol = [&](TProtocolManager*, TProtocolClassPtr e) {
    if (e->ProtocolType == ptWarning && e->Text.contains("C:\\Windows\\Media\\Alarm01.wav")) ++warnings;
    if (e->Text.endsWith("Beep")) ++beeps;
  };
  k.NowProvider = [] { return kNow; };
  TErinnerung& r = k.DateItemsGroups().Add()->DateItems().Add()->Erinnerung();
  r.SetActive(true);
  r.SetAm(kNow - kMinute);
  r.SetSoundFile(QStringLiteral("C:\\Windows\\Media\\Alarm01.wav"));
  k.CheckTerminErinnerungen();
  k.CheckTerminErinnerungen();
  ProtocolManager->OnSendProtocol = nullptr;
  EXPECT_TRUE(hub.played.isEmpty());
  EXPECT_TRUE(hub.opened.isEmpty());
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(beeps, 0);
  EXPECT_EQ(hub.shown.size(), 1u);
}

TEST(KalenderErinnerungen, SeriesMembersAreDueOneByOne) {
  HubRecorder hub(false);
  TKalender k;
  double now = EncodeDate(2024, 3, 13) + EncodeTime(9, 50, 0, 0);
  k.NowProvider = [&now] { return now; };
  TDateItemsGroup* group = k.DateItemsGroups().Add();
  TDateItem creator(nullptr);
  creator.SetBeginDateTime(EncodeDate(2024, 3, 4) + EncodeTime(10, 0, 0, 0));  // a Monday
  creator.SetEndDateTime(EncodeDate(2024, 3, 4) + EncodeTime(11, 0, 0, 0));
  creator.Wiederholung().SetWiederholungsTyp(dwtTäglich);
  creator.Wiederholung().SetStart(EncodeDate(2024, 3, 4));
  creator.Wiederholung().SetEnde(EncodeDate(2024, 3, 15));
  creator.Erinnerung().SetActive(true);
  creator.Erinnerung().SetVorgabe(ev15MinutenVorher);
  TDateItems members;
  CalcIntervallDateItems(&creator, &members);
  ASSERT_GE(members.Count(), 10);
  for (int i = 0; i < members.Count(); ++i) group->DateItems().Add()->Assign(members.GetItem(i));

  // Due at 9:45 of each day: on 13 March at 9:50 every member up to that day.
  k.CheckTerminErinnerungen();
  int dueBefore = 0;
  for (int i = 0; i < group->DateItems().Count(); ++i) {
    const TDateItem* d = group->DateItems().GetItem(i);
    const bool due = d->Erinnerung().Active() && d->Erinnerung().Am() <= now;
    EXPECT_NEAR(d->Erinnerung().Am(), d->BeginDateTime() - 15 * kMinute, 1e-9);
    EXPECT_EQ(d->Erinnerung().ErinnertAm() > 1.0, due) << i;
    dueBefore += due;
  }
  EXPECT_EQ(int(hub.shown.size()), dueBefore);
  EXPECT_GE(dueBefore, 7);
  // Next morning only the new day's member follows.
  hub.shown.clear();
  now += 1;
  k.CheckTerminErinnerungen();
  ASSERT_EQ(hub.shown.size(), 1u);
  EXPECT_EQ(DateOfDayCount(hub.shown[0]->BeginDateTime()), QDate(2024, 3, 14));
}

TEST(KalenderErinnerungen, SnoozeRearmsTheReminder) {
  HubRecorder hub(false);
  TKalender k;
  double now = Now();
  k.NowProvider = [&now] { return now; };
  TDateItem* d = k.DateItemsGroups().Add()->DateItems().Add();
  d->SetBeginDateTime(now - kMinute);
  d->Erinnerung().SetActive(true);
  d->Erinnerung().SetVorgabe(evZumTermin);
  d->CalcErinnerungUeberVorgabe();
  EXPECT_DOUBLE_EQ(d->Erinnerung().Am(), d->BeginDateTime());
  k.CheckTerminErinnerungen();
  ASSERT_EQ(hub.shown.size(), 1u);
  const double given = d->Erinnerung().ErinnertAm();

  // The reminder window: "in einer Stunde".
  d->Erinnerung().SetVorgabeErneut(eveInEinerStunde);
  d->CalcErinnerungUeberVorgabeErneut();
  EXPECT_NEAR(d->Erinnerung().Am(), Now() + 1.0 / 24, 5.0 / 86400);
  EXPECT_DOUBLE_EQ(d->Erinnerung().ErinnertAm(), given);
  d->Erinnerung().SetActive(true);
  d->Erinnerung().SetErinnertAm(0);
  hub.shown.clear();
  k.CheckTerminErinnerungen();
  EXPECT_TRUE(hub.shown.empty());
  now = d->Erinnerung().Am() + kMinute;
  k.CheckTerminErinnerungen();
  EXPECT_EQ(hub.shown.size(), 1u);
}

TEST(KalenderErinnerungen, NothingWhileShuttingDown) {
  HubRecorder hub(false);
  TKalender k;
  k.NowProvider = [] { return kNow; };
  TDateItem* d = k.DateItemsGroups().Add()->DateItems().Add();
  d->Erinnerung().SetActive(true);
  d->Erinnerung().SetAm(kNow - 1);
  ApplicationManager->IncludeApplicationState(asClosing);
  k.CheckTerminErinnerungen();
  ApplicationManager->ExcludeApplicationState(asClosing);
  EXPECT_TRUE(hub.shown.empty());
  EXPECT_DOUBLE_EQ(d->Erinnerung().ErinnertAm(), 0);
}

// ---------------------------------------------------------------------------------------
// Appointments as iCalendar events

namespace {

// Points the program-wide account table at one of the test's own.
struct ScopedKonten {
  TMailKonten konten;
  TMailKonten* previous = MailKonten;
  ScopedKonten() { MailKonten = &konten; }
  ~ScopedKonten() { MailKonten = previous; }
};

TDateItem* appointment(TDateItems& items, const QString& name, int day) {
  TDateItem* d = items.Add();
  d->SetName(name);
  d->SetBeginDateTime(EncodeDate(2024, 6, day) + EncodeTime(9, 30, 0, 0));
  d->SetEndDateTime(EncodeDate(2024, 6, day) + EncodeTime(10, 45, 0, 0));
  d->SetCreated(EncodeDate(2024, 5, 1) + EncodeTime(8, 0, 0, 0));
  return d;
}

QStringList lineNames(const TVBlock* b) {
  QStringList out;
  for (int i = 0; i < b->VBlockItems().Count(); ++i)
    out << QString::fromUtf8(b->VBlockItems().GetItem(i)->ItemName());
  return out;
}

}  // namespace

TEST(KalenderVCalendar, HeaderAndPlainEvent) {
  testsupport::ZoneScope zone("Europe/Berlin");
  TVCalendar cal;
  TDateItems items;
  TDateItem* d = appointment(items, QStringLiteral("Essen; Trinken"), 3);
  d->SetDescription(QStringLiteral("Zeile 1\r\nZeile 2, mit Komma"));
  TKalender::CreateVCalendarTermin(&cal, d);
  EXPECT_EQ(cal.VBlocks().Count(), 0);

  TKalender::CreateVCalendarHeader(&cal, "PUBLISH");
  TKalender::CreateVCalendarTermin(&cal, d);
  EXPECT_EQ(cal.VERSION(), "2.0");
  EXPECT_EQ(cal.PRODID(), VCalendarProdID());
  EXPECT_EQ(cal.PRODID(), QByteArray(VCalendarProdIDDefault));
  EXPECT_EQ(cal.METHODValue(), "PUBLISH");
  const TVBlock* ev = cal.VBlockOfValue("VEVENT");
  ASSERT_TRUE(ev);
  EXPECT_EQ(lineNames(ev), QStringList({"CREATED", "LAST-MODIFIED", "UID", "SUMMARY", "DESCRIPTION", "CLASS",
                                        "PRIORITY", "TRANSP", "SEQUENCE", "DTSTAMP", "DTSTART", "DTEND"}));
  EXPECT_EQ(ev->VBlocks().Count(), 0);
  const QByteArray text = cal.WriteBytes(QStringLiteral("utf-8"));
  EXPECT_TRUE(text.contains("\r\nSUMMARY;LANGUAGE=de:Essen\\; Trinken\r\n"));
  EXPECT_TRUE(text.contains("\r\nDESCRIPTION:Zeile 1\\nZeile 2\\, mit Komma\r\n"));
  // The stamps in UTC (Berlin summer time is two hours ahead), start and end as local times.
  EXPECT_TRUE(text.contains("\r\nCREATED:20240501T060000Z\r\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("\r\nDTSTAMP:20240501T060000Z\r\n")) << text.toStdString();
  EXPECT_TRUE(
      QRegularExpression("\r\nLAST-MODIFIED:\\d{8}T\\d{6}Z\r\n").match(QString::fromLatin1(text)).hasMatch());
  EXPECT_TRUE(text.contains("\r\nDTSTART:20240603T093000\r\nDTEND:20240603T104500\r\n"));
  TVCalendar back;
  ASSERT_TRUE(back.Load(text));
  EXPECT_EQ(back.SUMMARY(), "Essen; Trinken");
  EXPECT_EQ(back.DESCRIPTION(), "Zeile 1\r\nZeile 2, mit Komma");
  EXPECT_EQ(back.UID(), d->ID());
  EXPECT_DOUBLE_EQ(back.DTSTART(), d->BeginDateTime());
  EXPECT_NEAR(back.CREATED(), d->Created(), 1e-7);
  EXPECT_NEAR(back.DTSTAMP(), d->Created(), 1e-7);
}

TEST(KalenderVCalendar, OrganiserAttendeesAndAlarm) {
  ScopedKonten scoped;
  TMailKonto* creator = scoped.konten.Add();
  creator->SetMailAdresse("anna@example.org");
  creator->SetDisplayName("Berg, Anna");
  TVCalendar cal;
  TKalender::CreateVCalendarHeader(&cal, "REQUEST");
  TDateItems items;
  TDateItem* d = appointment(items, QStringLiteral("Planung"), 4);
  d->SetModeratorID("no such account");
  d->SetCreatorGUID(creator->ID());
  d->SetOrt(QStringLiteral("Raum \"Süd\"; 2. Stock"));
  struct P {
    const char* name;
    const char* mail;
    bool invited, required;
  };
  for (const P& p :
       {P{"", "", true, false}, P{"", "nur@adresse.de", true, false},
        P{"Müller, Hans", "hans@example.org", true, true}, P{"Nicht", "nicht@x.de", false, false}}) {
    TKontakt* k = d->Kontakte().Add();
    k->SetAnzeigename(QString::fromUtf8(p.name));
    k->SetEmailAdresse(QString::fromUtf8(p.mail));
    k->SetEinladenInTermin(p.invited);
    k->SetErforderlichInTermin(p.required);
  }
  d->Erinnerung().SetActive(true);
  d->Erinnerung().SetAm(EncodeDate(2024, 6, 4) + EncodeTime(9, 15, 0, 0));
  TKalender::CreateVCalendarTermin(&cal, d);

  const TVBlock* ev = cal.VBlockOfValue("VEVENT");
  ASSERT_TRUE(ev);
  EXPECT_EQ(cal.ORGANIZER(true), "Berg, Anna <anna@example.org>");
  const TVBlockItem* org = ev->VBlockItems().VBlockItemOfName("ORGANIZER");
  EXPECT_EQ(org->NamePlusPara(), "ORGANIZER;CN=\"Berg, Anna\";PARTSTAT=NEEDS-ACTION;CUTYPE=INDIVIDUAL");
  QStringList attendees;
  for (int i = 0; i < ev->VBlockItems().Count(); ++i)
    if (ev->VBlockItems().GetItem(i)->Name() == "ATTENDEE")
      attendees << QString::fromUtf8(ev->VBlockItems().GetItem(i)->NamePlusPara() + ':' +
                                     ev->VBlockItems().GetItem(i)->ValueParas());
  EXPECT_EQ(attendees,
            QStringList({QStringLiteral("ATTENDEE;RSVP=TRUE:mailto:nur@adresse.de"),
                         QStringLiteral("ATTENDEE;CN=\"Müller, Hans\";RSVP=TRUE;PARTSTAT=NEEDS-ACTION;"
                                        "CUTYPE=INDIVIDUAL;ROLE=REQ-PARTICIPANT:mailto:hans@example.org")}));
  EXPECT_EQ(cal.LOCATION(),
            "Raum S\xC3\xBC"
            "d; 2. Stock");
  ASSERT_EQ(ev->VBlocks().Count(), 1);
  const TVBlock* alarm = ev->VBlocks().GetItem(0);
  EXPECT_EQ(alarm->ItemValue(), "VALARM");
  const QByteArray trigger = alarm->VBlockItems().VBlockItemOfName("TRIGGER")->ValueParas();
  EXPECT_EQ(trigger,
            DateTimeOfDayCount(d->Erinnerung().Am()).toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'").toLatin1());

  // Without any account: no organiser line.
  scoped.konten.Clear();
  TVCalendar cal2;
  TKalender::CreateVCalendarHeader(&cal2, "REQUEST");
  TKalender::CreateVCalendarTermin(&cal2, d);
  EXPECT_EQ(cal2.VBlockItemOfEvent("ORGANIZER"), nullptr);
}

namespace {

// python-icalendar's events of a file: uid, summary, location, description, dtstart,
// attendee and alarm counts.
QJsonArray pythonEvents(const QString& file) {
  static const char* script = R"(
import json, sys
from icalendar import Calendar
cal = Calendar.from_ical(open(sys.argv[1], 'rb').read())
out = []
for e in cal.walk('VEVENT'):
    att = e.get('ATTENDEE', [])
    att = att if isinstance(att, list) else [att]
    out.append({'uid': str(e['UID']), 'summary': str(e['SUMMARY']), 'location': str(e.get('LOCATION', '')),
                'description': str(e['DESCRIPTION']), 'dtstart': e['DTSTART'].to_ical().decode(),
                'attendees': [str(a) + '|' + str(a.params.get('CN', '')) for a in att],
                'alarms': len(e.walk('VALARM'))})
print(json.dumps(out))
)";
  QProcess py;
  py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), file});
  py.waitForFinished(60000);
  EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  return QJsonDocument::fromJson(py.readAllStandardOutput()).array();
}

}  // namespace

TEST(KalenderVCalendar, WrittenFilesReadByPythonAndLibical) {
  ScopedKonten scoped;
  TMailKonto* konto = scoped.konten.Add();
  konto->SetMailAdresse("chef@example.org");
  konto->SetDisplayName("Chef; der \"Große\"");
  TVCalendar cal;
  TKalender::CreateVCalendarHeader(&cal, "PUBLISH");
  TDateItems items;
  const QString longText =
      QString(40, u'ä') + QStringLiteral(", ") + QString(60, u'€') + QStringLiteral("; Ende\\");
  const QString names[] = {QStringLiteral("Grüße, Übung; Maß"), QStringLiteral("a\\b"), longText,
                           QStringLiteral("Schlicht")};
  for (int i = 0; i < 4; ++i) {
    TDateItem* d = appointment(items, names[i], i + 1);
    d->SetDescription(i == 2 ? longText + QStringLiteral("\r\nZweite Zeile")
                             : QStringLiteral("Text %1").arg(i));
    if (i % 2) d->SetOrt(QStringLiteral("Köln, Dom; Eingang \"West\""));
    d->SetModeratorID(konto->ID());
    TKontakt* k = d->Kontakte().Add();
    k->SetAnzeigename(QStringLiteral("Jäger, Ölaf: Gast"));
    k->SetEmailAdresse(QStringLiteral("gast%1@example.org").arg(i));
    k->SetEinladenInTermin(true);
    k->SetErforderlichInTermin(i == 0);
    d->Erinnerung().SetActive(i < 2);
    d->Erinnerung().SetAm(d->BeginDateTime() - 1.0 / 24);
    TKalender::CreateVCalendarTermin(&cal, d);
  }
  const QString file = testsupport::dataRoot() + QStringLiteral("/export.ics");
  ASSERT_TRUE(cal.SaveICSToFile(file, QStringLiteral("utf-8")));
  const QByteArray bytes = testsupport::readFile(file);
  ASSERT_TRUE(bytes.isValidUtf8());
  for (const QByteArray& line : bytes.split('\n')) EXPECT_LE(line.size(), 76);  // 75 octets + CR

  const QJsonArray events = pythonEvents(file);
  ASSERT_EQ(events.size(), 4);
  for (int i = 0; i < 4; ++i) {
    const TDateItem* d = items.GetItem(i);
    const QJsonObject e = events[i].toObject();
    EXPECT_EQ(e[QStringLiteral("uid")].toString(), QString::fromLatin1(d->ID()));
    EXPECT_EQ(e[QStringLiteral("summary")].toString(), d->Name());
    EXPECT_EQ(e[QStringLiteral("location")].toString(), d->Ort());
    EXPECT_EQ(e[QStringLiteral("description")].toString(),
              QString(d->Description()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(e[QStringLiteral("dtstart")].toString(),
              QString::fromLatin1(VCalendarDateTime(d->BeginDateTime())));
    EXPECT_EQ(e[QStringLiteral("attendees")].toArray(),
              QJsonArray({QStringLiteral("mailto:gast%1@example.org|Jäger, Ölaf: Gast").arg(i)}));
    EXPECT_EQ(e[QStringLiteral("alarms")].toInt(), i < 2 ? 1 : 0);
  }

  const LibIcal& ical = LibIcal::instance();
  VELMORA_REQUIRE_PEER(ical.available(), "libical (libical3)");
  // libical marks what it cannot read with error properties: a bad date gives one.
  icalcomponent* broken =
      ical.parse("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:kaputt\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  ASSERT_TRUE(broken);
  EXPECT_GT(ical.countErrors(broken), 0);
  ical.free(broken);
  icalcomponent* root = ical.parse(bytes.constData());
  ASSERT_TRUE(root);
  EXPECT_EQ(ical.countErrors(root), 0) << ical.asString(root);
  int i = 0;
  for (icalcomponent* e = ical.firstComponent(root, ICAL_VEVENT_COMPONENT); e;
       e = ical.nextComponent(root, ICAL_VEVENT_COMPONENT), ++i) {
    ASSERT_LT(i, 4);
    const TDateItem* d = items.GetItem(i);
    EXPECT_EQ(QString::fromUtf8(ical.summary(e)), d->Name());
    EXPECT_EQ(QByteArray(ical.uid(e)), d->ID());
    EXPECT_EQ(QString::fromUtf8(ical.location(e) ? ical.location(e) : ""), d->Ort());
    const icaltimetype start = ical.dtstart(e);
    EXPECT_EQ(
        QDateTime(QDate(start.year, start.month, start.day), QTime(start.hour, start.minute, start.second)),
        DateTimeOfDayCount(d->BeginDateTime()));
    EXPECT_EQ(ical.countComponents(e, ICAL_VALARM_COMPONENT), i < 2 ? 1 : 0);
  }
  EXPECT_EQ(i, 4);
  ical.free(root);
}
