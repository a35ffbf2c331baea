/*
 * Holds the calendar's display settings, watches for due reminders and writes appointments in
 * iCalendar form. Changes in the colours and appointment groups are passed up through OnChange
 * handlers, so an owner hears of them from the TKalender itself. A timer calls
 * CheckTerminErinnerungen, which stamps each due reminder before acting on it; the stamps are what
 * keeps the next tick from repeating it. For iCalendar output, CreateVCalendarHeader has to come
 * first, since CreateVCalendarTermin hangs its event below the root block and does nothing without
 * one.
 */
#include "KalenderUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTimer>
#include <cmath>
#include <exception>

#include "ApplicationUtils.h"
#include "DateUtils.h"
#include "MailKontenTblUtils.h"
#include "MyEventHandlerUtils.h"
#include "ProtocolUtils.h"
#include "VCalendarTblUtils.h"

VELMORA_PROPERTIES(TCellDesign, published<&Self::FFontColor>("FontColor"),
                   published<&Self::FBackColor>("BackColor"), published<&Self::FBold>("Bold"))

VELMORA_PROPERTIES(
    TColorPool, published<&Self::YearColor>("YearColor"), published<&Self::MonthColor>("MonthColor"),
    published<&Self::FixedColumnColor>("FixedColumnColor"), published<&Self::SuturdayColor>("SuturdayColor"),
    published<&Self::SundayColor>("SundayColor"), published<&Self::HolidayColor>("HolidayColor"),
    published<&Self::ExtraDayColor>("ExtraDayColor"), published<&Self::EmptyCellColor>("EmptyCellColor"),
    published<&Self::TodayColor>("TodayColor"), published<&Self::InvalideColor>("InvalideColor"),
    published<&Self::NormalColor>("NormalColor"))

VELMORA_PROPERTIES(TKalender, published<&Self::FKalenderShowMode>("KalenderShowMode"),
                   published<&Self::FColorPool>("ColorPool"), published<&Self::FShowHolidays>("ShowHolidays"),
                   published<&Self::FDefaultFontName>("DefaultFontName"),
                   published<&Self::FDefaultFontSize>("DefaultFontSize"),
                   published<&Self::FDefaultFontColor>("DefaultFontColor"),
                   published<&Self::FShowExtraDays>("ShowExtraDays"),
                   published<&Self::FHideSondertage>("HideSondertage"),
                   published<&Self::FTermineFontFamilyXXL>("TermineFontFamilyXXL"),
                   published<&Self::FTermineFontSizeXXL>("TermineFontSizeXXL"),
                   published<&Self::FTermineFontFamilyLarge>("TermineFontFamilyLarge"),
                   published<&Self::FTermineFontSizeLarge>("TermineFontSizeLarge"),
                   published<&Self::FDateItemsGroups>("DateItemsGroups"),
                   published<&Self::FDefaultRowHeight1>("DefaultRowHeight1"),
                   published<&Self::FDefaultRowHeight2>("DefaultRowHeight2"),
                   published<&Self::FDefaultRowHeight3>("DefaultRowHeight3"),
                   published<&Self::FDefaultRowHeight4>("DefaultRowHeight4"),
                   published<&Self::FDefaultRowHeight5>("DefaultRowHeight5"),
                   published<&Self::FDefaultRowHeight6>("DefaultRowHeight6"),
                   published<&Self::FSelectColor>("SelectColor"),
                   published<&Self::FShowFerien_weg>("ShowFerien_weg"),
                   published<&Self::FDefaultErinnerungSoundFile>("DefaultErinnerungSoundFile"),
                   published<&Self::FFromHour>("FromHour"), published<&Self::FUntilHour>("UntilHour"),
                   published<&Self::FHourStep>("HourStep"))

namespace {

void report(TProtocolType Type, const QString& Text) {
  ProtocolManager->SendToMainThread(Type, Text);
}

// Gives the colours an index from 0 to 10, in the same order as the defaults table of the
// TColorPool constructor. The index is not checked.
TCellDesign* designs(TColorPool* p, int i) {
  TCellDesign* all[] = {&p->YearColor,   &p->MonthColor,    &p->FixedColumnColor, &p->SuturdayColor,
                        &p->SundayColor, &p->HolidayColor,  &p->ExtraDayColor,    &p->EmptyCellColor,
                        &p->TodayColor,  &p->InvalideColor, &p->NormalColor};
  return all[i];
}

template <class F>
void forEachDateItem(const TDateItemsGroups& Groups, const F& f) {
  // The callback must not remove appointments or groups: the loops go by index, so the entry after
  // a removed one would be skipped.
  for (int g = 0; g < Groups.Count(); ++g) {
    TDateItemsGroup* group = Groups.GetItem(g);
    for (int i = 0; i < group->DateItems().Count(); ++i) f(group, group->DateItems().GetItem(i));
  }
}

}  // namespace

TColorPool::TColorPool(TPersistent* AOwner) : TStreamableClass(AOwner) {
  struct Default {
    quint32 back, font;
    bool bold;
  };
  // One row per entry of designs(), in its order, so the first row is YearColor, the only bold
  // one. A new colour must be added in both places and to the loop count.
  static constexpr Default defaults[] = {
      {0xFFC5D8FF, 0xFF122BAA, true},  {0xFFC5D8FF, 0xFF122BAA, false}, {0xFFC5D8FF, 0xFF122BAA, false},
      {0xFFFFF1C8, 0xFF000000, false}, {0xFFF6E3BD, 0xFF000000, false}, {0xFFFFF1C8, 0xFF000000, false},
      {0xFFFFFFFF, 0xFF000000, false}, {0xFFFFFFFF, 0xFF000000, false}, {0xFFFFFFFF, 0xFFFF0000, false},
      {0xFFFFFFFF, 0xFF000000, false}, {0xFFFFFFFF, 0xFF000000, false}};
  for (int i = 0; i < 11; ++i) {
    TCellDesign* d = designs(this, i);
    d->InitDefaults(defaults[i].back, defaults[i].font, defaults[i].bold);
    // Set after the defaults, so filling them in does not reach OnChanged. The handler keeps a
    // pointer to this pool, which therefore has to stay at its address.
    d->OnChange = [this](TPersistent* s) { OnChanged(s); };
  }
}

TKalender::TKalender(TPersistent* AOwner) : TStreamableClass(AOwner) {
  FColorPool.OnChange = [this](TPersistent* s) { OnChanged(s); };
  FDateItemsGroups.OnChange = [this](TPersistent* s) { OnChanged(s); };
  FTimerErinnerungen = std::make_unique<QTimer>();
  // One minute in milliseconds, so a reminder can come about that much later than its due time.
  FTimerErinnerungen->setInterval(60000);
  // The lambda holds a bare pointer to the calendar. That works because the calendar owns the
  // timer, and the connection ends when the timer is destroyed.
  QObject::connect(FTimerErinnerungen.get(), &QTimer::timeout, [this] { timerTick(); });
  // Timers need the application object; a calendar made before it starts with it.
  if (QCoreApplication::instance()) FTimerErinnerungen->start();
}

// Defined here, where QTimer is a complete type, as the unique_ptr needs it to delete the timer.
TKalender::~TKalender() = default;

double TKalender::now() const {
  // A set NowProvider replaces the clock for the reminder check. The iCalendar stamps call Now()
  // directly and do not follow it.
  return NowProvider ? NowProvider() : Now();
}

void TKalender::timerTick() {
  // The timer rests during the check, so a reminder that runs its own event loop cannot start a
  // second check inside the first. The catch makes sure that the restart below is reached and that
  // the exception does not escape into Qt's event handling.
  FTimerErinnerungen->stop();
  try {
    CheckTerminErinnerungen();
  } catch (const std::exception& e) {
    report(ptException, QString::fromLocal8Bit(e.what()));
  }
  FTimerErinnerungen->start();
}

float TKalender::GetActiveRowHeight() const {
  // Each show mode keeps its own row height. SetActiveRowHeight must pair modes and fields in the
  // same way; for other modes this returns 0 and the setter does nothing.
  switch (FKalenderShowMode) {
    case ksmYearsMonthsOnTopStaticWeekend:
      return FDefaultRowHeight1;
    case ksmYearsMonthsOnTopDynamicWeekend:
      return FDefaultRowHeight2;
    case ksmWeeksDaysOnTopStaticWeekend:
      return FDefaultRowHeight3;
    case ksmWeeksDaysOnTopStaticWeekendLarge:
      return FDefaultRowHeight4;
    case ksmWeeksDaysOnTopStaticWeekendXXL:
      return FDefaultRowHeight5;
    case ksmOur:
      return FDefaultRowHeight6;
    default:
      return 0;
  }
}

void TKalender::SetActiveRowHeight(float RowHeight) {
  switch (FKalenderShowMode) {
    case ksmYearsMonthsOnTopStaticWeekend:
      return SetDefaultRowHeight1(RowHeight);
    case ksmYearsMonthsOnTopDynamicWeekend:
      return SetDefaultRowHeight2(RowHeight);
    case ksmWeeksDaysOnTopStaticWeekend:
      return SetDefaultRowHeight3(RowHeight);
    case ksmWeeksDaysOnTopStaticWeekendLarge:
      return SetDefaultRowHeight4(RowHeight);
    case ksmWeeksDaysOnTopStaticWeekendXXL:
      return SetDefaultRowHeight5(RowHeight);
    case ksmOur:
      return SetDefaultRowHeight6(RowHeight);
    default:
      return;
  }
}

// Hours are fractions of a day, so 8.0 / 24 is eight o'clock. If either the range or the step is
// unusable, all three values go back to 8 to 18 in steps of one hour, since a partial repair could
// leave them at odds. The negated comparison also catches a step that is not a number.
void TKalender::CheckHoursValide() {
  // A step of zero or less would divide by zero in CalcHourColumns.
  if (FUntilHour <= FFromHour || !(FHourStep > 0)) {
    SetFromHour(8.0 / 24);
    SetUntilHour(18.0 / 24);
    SetHourStep(1.0 / 24);
  }
}

int TKalender::CalcHourColumns() {
  CheckHoursValide();
  // Round to the nearest step count in whole seconds, so that 10:30 / 1 h is exactly 10.5.
  const double q = std::round((FUntilHour - FFromHour) * 86400.0) / std::round(FHourStep * 86400.0);
  // Halves go to the even neighbour under the default rounding mode: 10.5 steps count as 10 and
  // give 12 columns, 11.5 count as 12 and give 14. The default range of 8 to 18 has 10 steps,
  // hence 12 columns.
  return int(std::nearbyint(q)) + 2;
}

double TKalender::GetFirstDateTime() const {
  // Also the result for a calendar without appointments.
  double first = EncodeDate(2099, 1, 1);
  forEachDateItem(FDateItemsGroups, [&](TDateItemsGroup*, TDateItem* d) {
    if (d->BeginDateTime() < first) first = d->BeginDateTime();
  });
  return first;
}

double TKalender::GetLastDateTime() const {
  double last = 0;
  forEachDateItem(FDateItemsGroups, [&](TDateItemsGroup*, TDateItem* d) {
    // The begin counts as well as the end, so an appointment whose end is unset or lies before its
    // begin still enters with its begin. Without appointments the result is 0.
    last = std::max({last, d->BeginDateTime(), d->EndDateTime()});
  });
  return last;
}

TDateItem* TKalender::DateItemOfID(const QByteArray& aDateItemID) const {
  for (int g = 0; g < FDateItemsGroups.Count(); ++g)
    if (TDateItem* hit = FDateItemsGroups.GetItem(g)->DateItems().DateItemOfID(aDateItemID)) return hit;
  return nullptr;
}

int TKalender::GemerktCount() const {
  int n = 0;
  forEachDateItem(FDateItemsGroups, [&](TDateItemsGroup*, TDateItem* d) { n += d->Merken() ? 1 : 0; });
  return n;
}

void TKalender::ClearMerkFlag() {
  forEachDateItem(FDateItemsGroups, [&](TDateItemsGroup* g, TDateItem* d) {
    // Unmarked appointments are passed over, so that only those that really change are sent to the
    // service.
    if (!d->Merken()) return;
    d->SetMerken(false);
    MyEventHandler->SendDateItemToService(g, d, false);
  });
}

void TKalender::ClearFoundFlag() {
  // Found is a plain member set without a setter, and unlike in ClearMerkFlag nothing is sent to
  // the service.
  forEachDateItem(FDateItemsGroups, [&](TDateItemsGroup*, TDateItem* d) { d->Found = false; });
}

void TKalender::CheckTerminErinnerungen() {
  if (ApplicationManager->WantShutDown()) return;
  report(ptInfo, QStringLiteral("TKalender.CheckTerminErinnerungen..."));
  // Without the hook the program counts as the client. The role decides which stamp is written and
  // whether sounds and programs are started.
  const bool service = MailDataHooks->RunningAsService && MailDataHooks->RunningAsService();
  // An exception ends the whole pass. The reminder that raised it has its stamp already, while
  // those after it have none and get their turn at the next tick.
  try {
    for (int g = 0; g < FDateItemsGroups.Count(); ++g) {
      TDateItemsGroup* group = FDateItemsGroups.GetItem(g);
      for (int i = 0; i < group->DateItems().Count(); ++i) {
        TDateItem* item = group->DateItems().GetItem(i);
        TErinnerung& r = item->Erinnerung();
        const double t = now();
        // A stamp above 1.0 means that the reminder was given; as a day count, any present date is
        // far above that. Clearing the stamp makes the reminder due again.
        if (!r.Active() || t < r.Am() || r.ErinnertAm() > 1.0) continue;
        // The service keeps a stamp of its own and also respects the client's, tested above. The
        // client does not look at the service's stamp, so it still reminds after the service has
        // done so.
        if (service && r.ErinnertAmOverService() > 1.0) continue;
        // The stamp comes first, so a failing sound or program never repeats the reminder.
        if (service)
          r.SetErinnertAmOverService(t);
        else
          r.SetErinnertAm(t);
        if (!service && !r.SoundFile().isEmpty()) {
          // A sound that is not there (a path from another machine) is skipped with one line.
          if (!QFileInfo(r.SoundFile()).isFile()) {
            report(ptWarning,
                   QStringLiteral("TKalender.CheckTerminErinnerungen... Sounddatei fehlt: ") + r.SoundFile());
          } else {
            report(ptInfo, QStringLiteral("TKalender.CheckTerminErinnerungen... Beep"));
            if (MailDataHooks->PlaySound)
              MailDataHooks->PlaySound(r.SoundFile());
            else
              platform::playSoundFile(r.SoundFile());
          }
        }
        if (!service && !r.ProgramFile().isEmpty()) {
          report(ptInfo, QStringLiteral("TKalender.CheckTerminErinnerungen... starte ") + r.ProgramFile());
          MyEventHandler->ShellExecuteSimple(this, r.ProgramFile(), QString());
        }
        // Unlike sound and program start, this step runs in the service too.
        if (r.ShowMessageBox()) {
          report(ptInfo, QStringLiteral("TKalender.CheckTerminErinnerungen... Balloon"));
          MyEventHandler->ShowErinnerung(this, item);
        }
      }
    }
  } catch (const std::exception& e) {
    report(ptException,
           QStringLiteral("TKalender.CheckTerminErinnerungen... ") + QString::fromLocal8Bit(e.what()));
  }
}

// ---------------------------------------------------------------------------------------
// iCalendar form

namespace {

// For free text in property values. Parameter values such as CN follow other quoting rules and go
// through VCalendarParamValue instead.
QByteArray text(const QString& S) {
  return VCalendarEscapeText(S.toUtf8());
}

}  // namespace

void TKalender::CreateVCalendarHeader(TVCalendar* VCalendar, const QByteArray& METHODValue) {
  if (!VCalendar) return;
  TVBlock* block = VCalendar->VBlocks().Add();
  block->SetNameAndValue("BEGIN", "VCALENDAR");
  block->VBlockItems().AddAndValues("VERSION", "2.0");
  block->VBlockItems().AddAndValues("PRODID", VCalendarEscapeText(VCalendarProdID()));
  block->VBlockItems().AddAndValues("METHOD", METHODValue);
}

void TKalender::CreateVCalendarTermin(TVCalendar* VCalendar, const TDateItem* DateItem) {
  // RootBlock is the VCALENDAR block that CreateVCalendarHeader adds; without it there is nothing
  // to attach the event to.
  if (!VCalendar || !DateItem || !VCalendar->RootBlock()) return;
  TVBlock* event = VCalendar->RootBlock()->VBlocks().Add();
  event->SetNameAndValue("BEGIN", "VEVENT");
  TVBlockItems& lines = event->VBlockItems();
  const double stamp = Now();
  // An appointment without a creation time takes the current one. Reading the clock once keeps
  // this fallback equal to LAST-MODIFIED.
  const double created = DateItem->Created() > 0 ? DateItem->Created() : stamp;
  // One CREATED per event: the appointment's own creation time. The three stamps are UTC.
  lines.AddAndValues("CREATED", VCalendarUtcDateTime(created));
  lines.AddAndValues("LAST-MODIFIED", VCalendarUtcDateTime(stamp));
  // Using the appointment's own ID keeps the UID the same on each export, which is how a receiving
  // calendar recognises an event it already has.
  lines.AddAndValues("UID", VCalendarEscapeText(DateItem->ID()));

  TMailKonto* konto = nullptr;
  // The moderator's account takes precedence; the creator's is tried if there is no moderator or
  // the ID finds no account.
  if (!DateItem->ModeratorID().isEmpty()) konto = MailKonten->MailKontoOfID(DateItem->ModeratorID());
  if (!konto && !DateItem->CreatorGUID().isEmpty())
    konto = MailKonten->MailKontoOfID(DateItem->CreatorGUID());
  // An organiser or attendee without an address is no calendar user address: left out.
  if (konto && !konto->MailAdresse().isEmpty()) {
    TVBlockItem* line = lines.AddAndValues("ORGANIZER", "mailto:" + konto->MailAdresse());
    if (!konto->DisplayName().isEmpty())
      line->AddNameParameter("CN", VCalendarParamValue(konto->DisplayName()));
    line->AddNameParameter("PARTSTAT", "NEEDS-ACTION");
    line->AddNameParameter("CUTYPE", "INDIVIDUAL");
  }
  lines.AddAndValues("SUMMARY", text(DateItem->Name()))->AddNameParameter("LANGUAGE", "de");
  lines.AddAndValues("DESCRIPTION", text(DateItem->Description()));
  lines.AddAndValues("CLASS", "PUBLIC");
  lines.AddAndValues("PRIORITY", "1");
  lines.AddAndValues("TRANSP", "OPAQUE");
  lines.AddAndValues("SEQUENCE", "0");
  if (!DateItem->Ort().isEmpty())
    lines.AddAndValues("LOCATION", text(DateItem->Ort()))->AddNameParameter("LANGUAGE", "de");
  lines.AddAndValues("DTSTAMP", VCalendarUtcDateTime(created));
  lines.AddAndValues("DTSTART", VCalendarDateTime(DateItem->BeginDateTime()));
  lines.AddAndValues("DTEND", VCalendarDateTime(DateItem->EndDateTime()));
  const TKontakte& kontakte = DateItem->Kontakte();
  for (int i = 0; i < kontakte.Count(); ++i) {
    const TKontakt* k = kontakte.GetItem(i);
    // The address is trimmed for the test and again for the output, so one made of blanks counts
    // as missing.
    if (!k->EinladenInTermin() || k->EmailAdresse().trimmed().isEmpty()) continue;
    TVBlockItem* line = lines.AddAndValues("ATTENDEE", "mailto:" + k->EmailAdresse().trimmed().toUtf8());
    if (!k->Anzeigename().isEmpty())
      line->AddNameParameter("CN", VCalendarParamValue(k->Anzeigename().toUtf8()));
    line->AddNameParameter("RSVP", "TRUE");
    if (k->ErforderlichInTermin()) {
      line->AddNameParameter("PARTSTAT", "NEEDS-ACTION");
      line->AddNameParameter("CUTYPE", "INDIVIDUAL");
      line->AddNameParameter("ROLE", "REQ-PARTICIPANT");
    }
  }
  // The alarm is a block nested in the event, not a line of it. iCalendar requires a DESCRIPTION
  // for the action DISPLAY, so the fixed text has to stay.
  if (DateItem->Erinnerung().Active()) {
    TVBlock* alarm = event->VBlocks().Add();
    alarm->SetNameAndValue("BEGIN", "VALARM");
    alarm->VBlockItems().AddAndValues("DESCRIPTION", "REMINDER");
    // An absolute trigger must be given in UTC.
    alarm->VBlockItems()
        .AddAndValues("TRIGGER", VCalendarUtcDateTime(DateItem->Erinnerung().Am()))
        ->AddNameParameter("VALUE", "DATE-TIME");
    alarm->VBlockItems().AddAndValues("ACTION", "DISPLAY");
  }
}

// ---------------------------------------------------------------------------------------

TKalender* Kalender = nullptr;
