#include "MessagesUtils.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "Cp1252.h"
#include "DateUtils.h"
#include "ShellUtils.h"

namespace {

// The program's version text and file date, determined once.
struct ProgramFileInfo {
  QByteArray Version;
  double FileDate = 0;
};

const ProgramFileInfo& ThisProgram() {
  static const ProgramFileInfo info = [] {
    ProgramFileInfo i;
    const QString exe = QCoreApplication::applicationFilePath();
    i.Version = platform::toCp1252(GetFileVersionString(exe));
    const QFileInfo file(exe);
    if (file.exists()) i.FileDate = DayCountOfDateTime(file.lastModified());
    return i;
  }();
  return info;
}

}  // namespace

VELMORA_PROPERTIES(
    TPartnerMessage, published<&Self::RouterIP>("RouterIP"), published<&Self::RemoteIP>("RemoteIP"),
    published<&Self::RemotePort>("RemotePort"), published<&Self::ComputerName>("ComputerName"),
    published<&Self::WindowsUser>("WindowsUser"), published<&Self::WindowsVersion>("WindowsVersion"),
    published<&Self::ComputerDateTime>("ComputerDateTime"), published<&Self::ExeVersion>("ExeVersion"),
    published<&Self::ExeDateTime>("ExeDateTime"), published<&Self::ArbeitsplatzName>("ArbeitsplatzName"),
    published<&Self::IdentityID>("IdentityID"), published<&Self::MacAddress>("MacAddress"),
    published<&Self::Description>("Description"), published<&Self::EmailAddress>("EmailAddress"),
    published<&Self::EmailName>("EmailName"), published<&Self::Phone>("Phone"),
    published<&Self::Street>("Street"), published<&Self::ZipCode>("ZipCode"), published<&Self::City>("City"),
    published<&Self::IsViewer>("IsViewer"), published<&Self::IsService>("IsService"),
    published<&Self::Password>("Password"))

TPartnerMessage::TPartnerMessage(TPersistent* AOwner) : TStreamableClass(AOwner), WindowsVersion(this) {
  WindowsVersion.OnChange = [this](TPersistent* Sender) { OnChanged(Sender); };
}

void TPartnerMessage::PrepareDefaults() {
  (void)ThisProgram();
  (void)GetMacAddress();
}

void TPartnerMessage::FillDefaults() {
  ComputerName = platform::toCp1252(GetCachedComputerName(false));
  WindowsUser = platform::toCp1252(GetUsername());
  WindowsManager->GetWindowsVersion(&WindowsVersion);
  ComputerDateTime = Now();
  ExeVersion = ThisProgram().Version;
  ExeDateTime = ThisProgram().FileDate;
}
