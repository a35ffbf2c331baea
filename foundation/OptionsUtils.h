#pragma once
// The settings record of a workstation: its identity towards the service and the remote
// mail servers, the client/service link, the download interval and the display choices.
// Stored as the table file "Options.bin" and sent to the service as its string form.
#include <QByteArray>
#include <QString>

#include "StreamClasses.h"

enum TTextFormat : qint32 { TextFormatHTML = 0, TextFormatNurText = 1 };
VELMORA_ENUM_NAMES(TTextFormat, "TextFormatHTML", "TextFormatNurText");

class TOptions : public TStreamableClass {
  VELMORA_CLASS(TOptions, TStreamableClass)
 public:
  explicit TOptions(TPersistent* AOwner = nullptr);

  // A new workstation identity: ten decimal digits, 1000000000 + r with 0 <= r < 102003004.
  static QByteArray CreateIdentityID();
  // The client's default login value: the MD5 digest (32 upper-case hexadecimal digits) of
  // the link's login word, the deployment setting "ServiceLoginWord" that client and
  // service share (created once from a cryptographic random source).
  static QByteArray DefaultServicePasswort();
  // Keeps FloatBarSplitterWidth within 200..300 (NaN becomes 200).
  void CheckFloatBarSplitterWidth();

  VELMORA_FIELD(QByteArray, IdentityID)
  VELMORA_FIELD(QByteArray, Arbeitsplatzname)
  VELMORA_FIELD(QByteArray, MacAddress)
  VELMORA_FIELD(QByteArray, LocalIP)
  VELMORA_FIELD(double, LastInternetIPReaded)
  VELMORA_FIELD(QByteArray, InternetIP)
  VELMORA_FIELD(QString, DatensicherungFolder)
  VELMORA_FIELD(bool, UseDatensicherung)
  VELMORA_FIELD(QString, PollingFolder)
  VELMORA_FIELD(bool, PollingAktivieren)
  VELMORA_FIELD(QByteArray, ServerPassword_weg)
  VELMORA_FIELD(qint32, EingehenderClientPort_weg)
  VELMORA_FIELD(QByteArray, ActiveMailTimeFilter, "Gesamter Zeitraum")
  VELMORA_FIELD(bool, WebbBilderAutomatischLaden)
  VELMORA_FIELD(bool, LinksAlsHinweisAnzeigen)
  VELMORA_FIELD(bool, PlaySoundSmtp)
  VELMORA_FIELD(QString, PlaySoundSmtpFileName)
  VELMORA_FIELD(bool, PlaySoundPop3)
  VELMORA_FIELD(QString, PlaySoundPop3FileName, QStringLiteral("C:\\Windows\\Media\\notify.wav"))
  VELMORA_FIELD(QByteArray, ServiceIP, "127.0.0.1")
  VELMORA_FIELD(qint32, ServicePort, 14090)
  VELMORA_FIELD(QByteArray, ServicePasswort)
  VELMORA_FIELD(bool, ShowPop3Balloon, true)
  VELMORA_FIELD(bool, OnlineUpdateActive, true)
  VELMORA_FIELD(double, OnlineUpdateLastRequest)
  VELMORA_FIELD(double, OnlineUpdateRequestInterval, 0.125)
  VELMORA_FIELD(double, OnlineUpdateLastInstalled)
  VELMORA_FIELD(qint32, MailMessageExpiryDateDates_weg, 2)
  VELMORA_FIELD(qint32, Pop3DownloadInterval, 300000)
  VELMORA_FIELD(bool, ViewMailClientVisible, true)
  VELMORA_FIELD(float, ViewMailClientWidth, 700)
  VELMORA_FIELD(TTextFormat, TextFormat, TextFormatHTML)
  VELMORA_FIELD(QString, FontNameList, QStringLiteral("Calibri"))
  VELMORA_FIELD(float, FontSizeList, 16)
  VELMORA_FIELD(bool, WantBCCs)
  VELMORA_FIELD(bool, SuchenInDokumenten, true)
  VELMORA_FIELD(bool, Rechtschreibung, true)
  VELMORA_FIELD(bool, SuchenImFeldDatum, true)
  VELMORA_FIELD(bool, SuchenImFeldVon, true)
  VELMORA_FIELD(bool, SuchenImFeldBetreff, true)
  VELMORA_FIELD(bool, SuchenImFeldAn, true)
  VELMORA_FIELD(bool, SuchenImFeldCC, true)
  // "Mit umschließenden Platzhaltern" in the system code page.
  VELMORA_FIELD(QByteArray, Suchmaske,
                "Mit umschlie\xDF"
                "enden Platzhaltern")
  VELMORA_FIELD(bool, MailUndDokumenteIndizieren, true)
  VELMORA_FIELD(bool, KnotenAlleKontenAnzeigen, true)
  VELMORA_FIELD(bool, AlleKontenPosteingangExpanded)
  VELMORA_FIELD(bool, FotosEinblenden)
  VELMORA_FIELD(quint32, MultiListSelectedColorNormal, 0xFFE0E0E0u)
  VELMORA_FIELD(quint32, MultiListSelectedColorSmall, 0xFFE6E6F0u)
  VELMORA_FIELD(bool, UseService, true)
  VELMORA_FIELD(float, FloatBarSplitterWidth, 220)
  VELMORA_FIELD(bool, BlockHighlightColor, true)
  VELMORA_FIELD(bool, WordCorrection)
};

// The program's one options record. Its defaults read the deployment settings, so the
// program creates it once the data root is known.
extern TOptions* Options;
