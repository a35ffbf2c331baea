#include "HTMLUtils.h"

#include <QStringDecoder>
#include <QStringList>

#include "Cp1252.h"
#include "DateUtils.h"
#include "FileUtils.h"
#include "HTMLEditorUtils.h"
#include "LangUtils.h"
#include "MailKontenTblUtils.h"
#include "MimeCodecs.h"
#include "TermineTblUtils.h"
#include "VCalendarTblUtils.h"

namespace {

const char* const kCrLf = "\r\n";
const char* const kContentTypeMeta =
    "    <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=ISO-8859-1\">";

// Invitation text as shown: UTF-8 when it is valid UTF-8, else the system code page.
QString calendarText(const QByteArray& Bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8.decode(Bytes);
  return utf8.hasError() ? platform::fromCp1252(Bytes) : text;
}

QString escaped(const QString& Text) {
  return Text.toHtmlEscaped();
}

// Everything of the invitation that both renderings show, already HTML-escaped.
struct InvitationTexts {
  QString heading;
  QString summary;
  QString description;
  QString organizer;
  QString location;
  struct Participant {
    QString label;
    QString name;
  };
  QList<Participant> participants;
};

QString alternateDescription(const TVCalendar* VCalendar) {
  const TVBlockItem* item = VCalendar->VBlockItemOfEvent("X-ALT-DESC");
  if (!item) return QString();
  QByteArray value = item->ValueParas();
  const bool isHtml = value.toUpper().contains("HTML") ||
                      item->NameParameters().ValueOfName("FMTTYPE").toUpper().contains("HTML");
  if (!isHtml) return QString();
  value.replace("\\n", "").replace("\\N", "");
  return HTMLEditorManager->GetPlainText(calendarText(VCalendarUnescapeText(value))).trimmed();
}

InvitationTexts invitationTexts(const TVCalendar* VCalendar, const TDateItem* DateItem, bool Translate,
                                bool AttendeePrefix) {
  auto tr = [Translate](const QString& s) { return Translate ? LangText(s) : s; };
  InvitationTexts t;
  const QByteArray method = VCalendar->METHODValue();
  const bool invitation = method.compare("Request", Qt::CaseInsensitive) == 0 ||
                          method.compare("REPLY", Qt::CaseInsensitive) == 0;
  t.heading = escaped(tr(invitation ? QStringLiteral("Einladung zum Termin") : QStringLiteral("Termin")));
  t.summary = escaped(calendarText(VCalendar->SUMMARY()));
  QString description = calendarText(VCalendar->DESCRIPTION());
  if (description.isEmpty()) description = alternateDescription(VCalendar);
  t.description = escaped(description);

  QString organizer = calendarText(VCalendar->ORGANIZER(true));
  if (organizer.isEmpty() && DateItem && !DateItem->CreatorGUID().isEmpty())
    if (const TMailKonto* konto = MailKonten->MailKontoOfID(DateItem->CreatorGUID()))
      organizer = platform::fromCp1252(konto->DisplayNameAndEmailAddress(true));
  t.organizer = escaped(organizer);
  t.location = escaped(calendarText(VCalendar->LOCATION()));

  if (const TVBlock* event = VCalendar->VBlockOfValue("VEVENT")) {
    const TVBlockItems& items = event->VBlockItems();
    for (int i = 0; i < items.Count(); ++i) {
      const TVBlockItem* item = items.GetItem(i);
      const QByteArray name = item->Name();
      const bool attendee = AttendeePrefix ? name.toUpper().startsWith("ATTENDEE")
                                           : name.compare("ATTENDEE", Qt::CaseInsensitive) == 0;
      if (!attendee) continue;
      const bool required = item->NameParameters().ValueOfName("ROLE") == "REQ-PARTICIPANT";
      t.participants.append({escaped(required ? tr(QStringLiteral("Teilnahme erwünscht")) : QString()),
                             escaped(calendarText(TVCalendar::AttendeeFullName(item, true)))});
    }
  }
  return t;
}

void addRow(QStringList& Lines, const QString& Label, const QString& Value, int LabelSize, int ValueSize) {
  const QString a = QString::number(LabelSize);
  const QString b = QString::number(ValueSize);
  Lines
      << QStringLiteral("              <TR>") << QStringLiteral("                <TD Width=\"50\">")
      << QStringLiteral(
             "                  <P><FONT FACE=\"Calibri\" SIZE=\"%1\" Color=\"#2B5684\"></FONT><BR></P>")
             .arg(a)
      << QStringLiteral("                </TD>") << QStringLiteral("                <TD Width=\"150\">")
      << QStringLiteral("                  <P><FONT FACE=\"Calibri\" SIZE=\"%1\" Color=\"#2B5684\">").arg(a) +
             Label + QStringLiteral("</FONT><BR></P>")
      << QStringLiteral("                </TD>") << QStringLiteral("                <TD Width=\"300\">")
      << QStringLiteral(
             "                  <P Align=\"left\"><FONT FACE=\"Calibri\" SIZE=\"%1\" Color=\"#2B5684\">")
                 .arg(b) +
             Value + QStringLiteral("</FONT><BR></P>")
      << QStringLiteral("                </TD>") << QStringLiteral("              </TR>");
}

void addFrameStart(QStringList& Lines, const InvitationTexts& T) {
  Lines << QStringLiteral(
               "    <Table Width=\"600\" CellPadding=\"0\" CellSpacing=\"0\" Align=\"center\" "
               "BGColor=\"#EEEEEE\">")
        << QStringLiteral("      <TR>") << QStringLiteral("        <TD Width=\"600\">")
        << QStringLiteral(
               "          <P Align=\"center\"><BR><FONT FACE=\"Calibri\" SIZE=\"4\" Color=\"#2B5684\">") +
               T.heading + QStringLiteral("</FONT><BR></P>")
        << QStringLiteral("          <HR style=\"margin-left:10; margin-right:10\">")
        << QStringLiteral("        </TD>") << QStringLiteral("      </TR>") << QStringLiteral("      <TR>")
        << QStringLiteral("        <TD Width=\"600\">")
        << QStringLiteral(
               "          <P Align=\"center\"><FONT FACE=\"Calibri\" SIZE=\"3\" Color=\"#2B5684\">") +
               T.summary + QStringLiteral("</FONT></P>");
}

void addFrameEnd(QStringList& Lines) {
  Lines << QStringLiteral("            </Table>") << QStringLiteral("        </TD>")
        << QStringLiteral("      </TR>") << QStringLiteral("      <TR>")
        << QStringLiteral("        <TD Width=\"300\">")
        << QStringLiteral(
               "          <P Align=\"center\"><BR><FONT FACE=\"Calibri\" SIZE=\"1\" "
               "Color=\"#2B5684\"></FONT><BR><BR></P>")
        << QStringLiteral("        </TD>") << QStringLiteral("      </TR>") << QStringLiteral("    </Table>");
}

QByteArray fixed(double Value, int Decimals) {
  return QByteArray::number(Value, 'f', Decimals);
}

QByteArray widthPart(double Width) {
  return Width > -1 ? "width:" + fixed(Width, 3) + "%; " : QByteArray("width:*");
}

QByteArray backgroundPart(int Background) {
  return Background >= 0 ? "backgroundcolor:" + THTMLManager::ColorToWeb(Background) + "; " : QByteArray();
}

}  // namespace

THTMLManager* HTMLManager = nullptr;

QString THTMLManager::CreateEmptyBody(int FontSize, const QString& FontFamily, const QString& Color) const {
  return QStringLiteral("<body><span style=\"font-family:") + FontFamily +
         QStringLiteral(";\"><span style=\"font-size:") + QString::number(FontSize) +
         QStringLiteral("px color: #") + Color + QStringLiteral("\">&nbsp;</span></body>");
}

QString THTMLManager::CreateVCalendarHTML(const TVCalendar* VCalendar, const TDateItem* DateItem) const {
  if (!VCalendar) return QString();
  const InvitationTexts t = invitationTexts(VCalendar, DateItem, false, false);
  QStringList lines;
  lines << QStringLiteral("<HTML>") << QStringLiteral("  <HEAD>") << QLatin1String(kContentTypeMeta)
        << QStringLiteral("    <META NAME=\"Generator\" CONTENT=\"Velmora Mail\">")
        << QStringLiteral("    <TITLE>Termin</TITLE>")
        << QStringLiteral(
               "    <style type=\"text/css\"> body { background-color:\"#EFF2F6\"; margin-left:10px; "
               "margin-top:30px; margin-right:10px; margin-bottom:10px; padding-left:0px; padding-top:0px; "
               "padding-right:0px; padding-bottom:0px; } </style>")
        << QStringLiteral("  </HEAD>") << QStringLiteral("  <BODY>");
  addFrameStart(lines, t);
  if (!t.description.isEmpty())
    lines << QStringLiteral(
                 "          <P Align=\"center\"><FONT FACE=\"Calibri\" SIZE=\"3\" Color=\"#2B5684\">") +
                 t.description + QStringLiteral("</FONT><BR></P>");
  lines << QStringLiteral("            <Table CellPadding=\"2\" CellSpacing=\"2\">");
  addRow(lines, QStringLiteral("Veranstalter"), t.organizer, 3, 3);
  addRow(lines, QStringLiteral("Ort"), t.location, 3, 3);
  addRow(lines, QStringLiteral("Beginn"), DateTimeToText("dd/mm/yyyy hh:nn", VCalendar->DTSTART()), 3, 3);
  addRow(lines, QStringLiteral("Ende"), DateTimeToText("dd/mm/yyyy hh:nn", VCalendar->DTEND()), 3, 3);
  if (VCalendar->HasAttendees()) {
    addRow(lines, QStringLiteral("Teilnehmer"), QString(), 3, 3);
    for (const auto& p : t.participants) addRow(lines, p.label, p.name, 2, 3);
  }
  addFrameEnd(lines);
  lines << QStringLiteral("  </BODY>") << QStringLiteral("</HTML>");
  return lines.join(QLatin1String(kCrLf));
}

QString THTMLManager::CreateVCalendarHTMLOhneBody(const TVCalendar* VCalendar,
                                                  const TDateItem* DateItem) const {
  if (!VCalendar) return QString();
  const InvitationTexts t = invitationTexts(VCalendar, DateItem, true, true);
  QStringList lines;
  addFrameStart(lines, t);
  if (!t.description.isEmpty()) {
    QString description = t.description;
    description.replace(QLatin1String(kCrLf), QStringLiteral("<br>"));
    lines << QStringLiteral(
                 "          <P Align=\"center\"><FONT FACE=\"Calibri\" SIZE=\"3\" Color=\"#2B5684\">") +
                 description + QStringLiteral("</FONT></P>");
  }
  lines << QStringLiteral("            <Table CellPadding=\"2\" CellSpacing=\"2\">");
  if (!t.organizer.isEmpty()) addRow(lines, LangText(QStringLiteral("Veranstalter")), t.organizer, 3, 3);
  if (!t.location.isEmpty()) addRow(lines, LangText(QStringLiteral("Ort")), t.location, 3, 3);
  addRow(lines, LangText(QStringLiteral("Beginn")),
         DateTimeToText("ddd, dd/mm/yyyy hh:nn", VCalendar->DTSTART()), 3, 3);
  addRow(lines, LangText(QStringLiteral("Ende")), DateTimeToText("ddd, dd/mm/yyyy hh:nn", VCalendar->DTEND()),
         3, 3);
  if (VCalendar->HasAttendees()) {
    addRow(lines, LangText(QStringLiteral("Teilnehmer")), QString(), 3, 3);
    for (const auto& p : t.participants) addRow(lines, p.label, p.name, 2, 3);
  }
  addFrameEnd(lines);
  return lines.join(QLatin1String(kCrLf));
}

QByteArray THTMLManager::CrToBR(const QByteArray& S) {
  QByteArray out = S;
  return out.replace("\r\n", "<BR>");
}

QByteArray THTMLManager::UmlauteOrTagToHTML(const QByteArray& S) {
  QByteArray out;
  out.reserve(S.size() * 2);
  qsizetype i = 0;
  while (i < S.size()) {
    const uchar c = uchar(S[i]);
    if (c == '<') {
      const qsizetype close = S.indexOf('>', i + 1);
      if (close > i) {
        const QByteArray tag = S.mid(i + 1, close - i - 1).toUpper();
        if (tag == "B" || tag == "/B" || tag == "BR") {
          out += S.mid(i, close - i + 1);
          i = close + 1;
          continue;
        }
      }
    }
    if (c >= 128 || c < '0' || (c >= ':' && c <= '?'))
      out += "&#" + QByteArray::number(c) + ';';
    else
      out += char(c);
    ++i;
  }
  return out;
}

QByteArray THTMLManager::ColorToWeb(int Color) {
  const quint32 c = quint32(Color);
  auto hex2 = [](quint32 v) { return QByteArray::number(v & 0xFF, 16).rightJustified(2, '0').toUpper(); };
  return hex2(c) + hex2(c >> 8) + hex2(c >> 16);
}

QString THTMLManager::ConvertQuotedPrintable(const QString& AText) {
  return calendarText(platform::mime::decodeQuotedPrintable(AText.toLatin1()));
}

QByteArray THTMLManager::GetTextAlign(TAlignment Alignment) {
  switch (Alignment) {
    case taRightJustify:
      return "right";
    case taCenter:
      return "center";
    case taLeftJustify:
      break;
  }
  return "left";
}

QByteArray THTMLManager::CreateSimpleDialogText(const QByteArray& Text, int Color) {
  QByteArray out;
  for (const char* line : {"<HTML>", "  <HEAD>", kContentTypeMeta, "    <TITLE>Info</TITLE>",
                           "    <style type=\"text/css\"> body { border:none; margin-left:0px; "
                           "margin-top:0px; margin-right:10px; "
                           "margin-bottom:10px; padding-left:0px; padding-top:0px; padding-right:0px; "
                           "padding-bottom:0px; } </style>",
                           "  </HEAD>", "  <BODY>"})
    out += QByteArray(line) + kCrLf;
  const QByteArray web = ColorToWeb(Color);
  for (const QByteArray& line : Text.split('\n')) {
    QByteArray l = line;
    if (l.endsWith('\r')) l.chop(1);
    if (l.isEmpty()) continue;
    out += "    <P><FONT FACE=\"Verdana\" SIZE=\"2\" Color=\"#" + web + "\">" + UmlauteOrTagToHTML(l) +
           "</FONT></P>" + kCrLf;
  }
  out += QByteArray("  </BODY>") + kCrLf + "</HTML>";
  return out;
}

QByteArray THTMLManager::CreateMinimalHTMLSource() {
  const char* const lines[] = {"<HTML>",
                               "  <HEAD>",
                               kContentTypeMeta,
                               "    <TITLE></TITLE>",
                               "    <style type=\"text/css\">",
                               "      body { margin-left:10px; margin-top:10px; margin-right:10px; "
                               "margin-bottom:10px; padding-left:0px; "
                               "padding-top:0px; padding-right:0px; padding-bottom:0px; }",
                               "      @media print",
                               "      {",
                               "        h1 { page-break-before:always; }",
                               "      }",
                               "    </style>",
                               "  </HEAD>",
                               "  <BODY>",
                               "  </BODY>",
                               "</HTML>"};
  QList<QByteArray> list;
  for (const char* l : lines) list << QByteArray(l);
  return list.join(kCrLf);
}

QByteArray THTMLManager::CreateMinimalHTMLHeader() {
  QByteArray out;
  for (const char* line :
       {"<HTML>", "  <HEAD>", kContentTypeMeta, "    <TITLE></TITLE>",
        "    <style type=\"text/css\"> body { margin-left:10px; margin-top:10px; margin-right:10px; "
        "margin-bottom:10px; padding-left:0px; padding-top:0px; padding-right:0px; padding-bottom:0px; }",
        "    </style>", "  </HEAD>", "  <BODY>"})
    out += QByteArray(line) + kCrLf;
  return out;
}

QByteArray THTMLManager::CreateMinimalHTMLFooter() {
  return QByteArray("  </BODY>") + kCrLf + "</HTML>";
}

QByteArray THTMLManager::DoBorder(const THTMLBorderItem& Item, const QByteArray& Direction,
                                  bool SpecialBool) {
  if (!Item.Show && !SpecialBool) return QByteArray();
  return "border-" + Direction + "-width:" + QByteArray::number(Item.Width) + "px; border-" + Direction +
         "-style:" + Item.PenStyle + "; border-" + Direction + "-color:" + ColorToWeb(Item.Color) + "; ";
}

QByteArray THTMLManager::BuildTableCell(double Height, double Width, const QByteArray& FontName, int FontSize,
                                        int FontColor, int Background, bool Bold, TAlignment Alignment,
                                        QByteArray Text, const THTMLBorder& HTMLBorder, bool Rahmen, bool RL,
                                        bool RT, bool RR, bool RB) {
  if (Text.isEmpty()) {
    // A middle dot in white keeps an empty cell at its height without showing anything.
    Text = QByteArray(1, char(183));
    FontColor = 0xFFFFFF;
  }
  QByteArray parts = Rahmen ? QByteArray("border:1px solid;") : QByteArray();
  parts += "height:" + fixed(Height, 2) + "; ";
  parts += widthPart(Width);
  parts += "font-family:" + FontName + "; ";
  parts += "font-size:" + QByteArray::number(FontSize) + "px; ";
  parts += "color:" + ColorToWeb(FontColor) + "; ";
  parts += backgroundPart(Background);
  parts += Bold ? "font-weight:bold; " : "font-weight:normal; ";
  parts += DoBorder(HTMLBorder.BorderLeft, "left", RL);
  parts += DoBorder(HTMLBorder.BorderTop, "top", RT);
  parts += DoBorder(HTMLBorder.BorderRight, "right", RR);
  parts += DoBorder(HTMLBorder.BorderBottom, "bottom", RB);
  parts += "text-align:" + GetTextAlign(Alignment) + "; ";
  return "<TD nowrap style=\"" + parts + "\">" + UmlauteOrTagToHTML(Text) + "</TD>";
}

QByteArray THTMLManager::BuildTableCellPicture(double Height, double Width, double ImageHeight,
                                               int Background, TAlignment Alignment, const QString& FileName,
                                               const THTMLBorder& HTMLBorder) {
  QByteArray parts = "height:" + fixed(Height, 2) + "; ";
  parts += widthPart(Width);
  parts += backgroundPart(Background);
  parts += DoBorder(HTMLBorder.BorderLeft, "left", false);
  parts += DoBorder(HTMLBorder.BorderTop, "top", false);
  parts += DoBorder(HTMLBorder.BorderRight, "right", false);
  parts += DoBorder(HTMLBorder.BorderBottom, "bottom", false);
  parts += "text-align:" + GetTextAlign(Alignment) + "; ";
  const QByteArray image = ImageHeight > 0 ? "height=\"" + fixed(ImageHeight, 2) + "\"" : QByteArray();
  return "<TD nowrap style=\"" + parts + "\"><img " + image + " src=\"data:image/png;base64," +
         FileToBase64(FileName) + "\"></TD>";
}
