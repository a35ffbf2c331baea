#include "OptionsUtils.h"

#include <QFileInfo>
#include <cmath>
#include <memory>

#include "Cp1252.h"
#include "DataRoot.h"
#include "SecurityUtils.h"
#include "ShellUtils.h"

VELMORA_PROPERTIES(TOptions, published<&Self::FIdentityID>("IdentityID"),
                   published<&Self::FArbeitsplatzname>("Arbeitsplatzname"),
                   published<&Self::FMacAddress>("MacAddress"), published<&Self::FLocalIP>("LocalIP"),
                   published<&Self::FLastInternetIPReaded>("LastInternetIPReaded"),
                   published<&Self::FInternetIP>("InternetIP"),
                   published<&Self::FDatensicherungFolder>("DatensicherungFolder"),
                   published<&Self::FUseDatensicherung>("UseDatensicherung"),
                   published<&Self::FPollingFolder>("PollingFolder"),
                   published<&Self::FPollingAktivieren>("PollingAktivieren"),
                   published<&Self::FServerPassword_weg>("ServerPassword_weg"),
                   published<&Self::FEingehenderClientPort_weg>("EingehenderClientPort_weg"),
                   published<&Self::FActiveMailTimeFilter>("ActiveMailTimeFilter"),
                   published<&Self::FWebbBilderAutomatischLaden>("WebbBilderAutomatischLaden"),
                   published<&Self::FLinksAlsHinweisAnzeigen>("LinksAlsHinweisAnzeigen"),
                   published<&Self::FPlaySoundSmtp>("PlaySoundSmtp"),
                   published<&Self::FPlaySoundSmtpFileName>("PlaySoundSmtpFileName"),
                   published<&Self::FPlaySoundPop3>("PlaySoundPop3"),
                   published<&Self::FPlaySoundPop3FileName>("PlaySoundPop3FileName"),
                   published<&Self::FServiceIP>("ServiceIP"), published<&Self::FServicePort>("ServicePort"),
                   published<&Self::FServicePasswort>("ServicePasswort"),
                   published<&Self::FShowPop3Balloon>("ShowPop3Balloon"),
                   published<&Self::FOnlineUpdateActive>("OnlineUpdateActive"),
                   published<&Self::FOnlineUpdateLastRequest>("OnlineUpdateLastRequest"),
                   published<&Self::FOnlineUpdateRequestInterval>("OnlineUpdateRequestInterval"),
                   published<&Self::FOnlineUpdateLastInstalled>("OnlineUpdateLastInstalled"),
                   published<&Self::FMailMessageExpiryDateDates_weg>("MailMessageExpiryDateDates_weg"),
                   published<&Self::FPop3DownloadInterval>("Pop3DownloadInterval"),
                   published<&Self::FViewMailClientVisible>("ViewMailClientVisible"),
                   published<&Self::FViewMailClientWidth>("ViewMailClientWidth"),
                   published<&Self::FTextFormat>("TextFormat"),
                   published<&Self::FFontNameList>("FontNameList"),
                   published<&Self::FFontSizeList>("FontSizeList"), published<&Self::FWantBCCs>("WantBCCs"),
                   published<&Self::FSuchenInDokumenten>("SuchenInDokumenten"),
                   published<&Self::FRechtschreibung>("Rechtschreibung"),
                   published<&Self::FSuchenImFeldDatum>("SuchenImFeldDatum"),
                   published<&Self::FSuchenImFeldVon>("SuchenImFeldVon"),
                   published<&Self::FSuchenImFeldBetreff>("SuchenImFeldBetreff"),
                   published<&Self::FSuchenImFeldAn>("SuchenImFeldAn"),
                   published<&Self::FSuchenImFeldCC>("SuchenImFeldCC"),
                   published<&Self::FSuchmaske>("Suchmaske"),
                   published<&Self::FMailUndDokumenteIndizieren>("MailUndDokumenteIndizieren"),
                   published<&Self::FKnotenAlleKontenAnzeigen>("KnotenAlleKontenAnzeigen"),
                   published<&Self::FAlleKontenPosteingangExpanded>("AlleKontenPosteingangExpanded"),
                   published<&Self::FFotosEinblenden>("FotosEinblenden"),
                   published<&Self::FMultiListSelectedColorNormal>("MultiListSelectedColorNormal"),
                   published<&Self::FMultiListSelectedColorSmall>("MultiListSelectedColorSmall"),
                   published<&Self::FUseService>("UseService"),
                   published<&Self::FFloatBarSplitterWidth>("FloatBarSplitterWidth"),
                   published<&Self::FBlockHighlightColor>("BlockHighlightColor"),
                   published<&Self::FWordCorrection>("WordCorrection"))

TOptions::TOptions(TPersistent* AOwner) : TStreamableClass(AOwner) {
  // Defaults are set on the fields: a new record is not "changed".
  FIdentityID = CreateIdentityID();
  FMacAddress = GetMacAddress();
  if (FMacAddress.isEmpty()) FMacAddress = "000000000000";
  FServicePasswort = DefaultServicePasswort();
  // The backup folder of the data folder (the same path the folder set-up creates).
  FDatensicherungFolder = platform::dataRoot() + QStringLiteral("/Velmora/Mail/Backup");
  for (const char* sound :
       {"C:\\Windows\\Media\\Windows Unlock.wav", "C:\\Windows\\Media\\Windows-Start.wav"}) {
    if (QFileInfo::exists(QString::fromLatin1(sound))) {
      FPlaySoundSmtpFileName = QString::fromLatin1(sound);
      break;
    }
  }
}

QByteArray TOptions::CreateIdentityID() {
  return QByteArray::number(1000000000 + SystemRandomBelow(102003004));
}

QByteArray TOptions::DefaultServicePasswort() {
  const QString word = platform::deploymentSetting(QStringLiteral("ServiceLoginWord"), QString(), true);
  return SecurityManager->CreateIndyHash(platform::toCp1252(word));
}

void TOptions::CheckFloatBarSplitterWidth() {
  if (std::isnan(FFloatBarSplitterWidth) || FFloatBarSplitterWidth < 200) SetFloatBarSplitterWidth(200);
  if (FFloatBarSplitterWidth > 300) SetFloatBarSplitterWidth(300);
}

TOptions* Options = nullptr;
