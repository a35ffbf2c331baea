#pragma once
// Where the shared data folder lives on this platform, and the deployment settings that
// client, service and tray read alike.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// $VELMORA_DATA when set, else $XDG_DATA_HOME, else ~/.local/share. Always without a
// trailing separator.
QString dataRoot();

// Creates Folder with its missing parents, each with mode 0700, and tightens every folder on
// the way that lies below the data root (an older start, or another tool, may have made it
// 0755). Folders above the data root are left as they are. True when Folder exists.
bool makePrivateFolder(const QString& Folder);

// Folder of the running executable ("program folder"), without a trailing separator.
QString programFolder();

// "Settings.ini" in <dataRoot>/Velmora/Mail, section "[Deployment]". A key that is missing
// is written with `defaultValue`; when `defaultValue` is empty and `randomWhenMissing` is
// set, 32 random hexadecimal digits are created and stored (file mode 0600). A missing key
// is written under a lock that every program takes, so programs starting together agree on
// one value. Each key is read once per program run, into the program's deploymentSettings.
// An existing key is never replaced. A file that cannot be read completely (cut short, a
// broken line, bytes that are no text) is copied to "Settings.ini.<time>.defekt" and reported
// once; its readable keys are used, and nothing is written into it: a key it lacks takes its
// default, or a random value for this run only.
QString deploymentSetting(const QString& key, const QString& defaultValue, bool randomWhenMissing = false);
// Forgets the values read so far (tests change VELMORA_DATA).
void resetDeploymentSettings();
// Where the report of a damaged Settings.ini goes besides the standard error (a program's
// protocol, once its log takes lines); reports made before it is set are handed over then.
void setDeploymentReport(std::function<void(const QString& text)> report);

// The deployment settings read so far; a program-wide object of the programs that read them
// (created with the foundation's objects).
struct DeploymentSettings {
  QHash<QString, QString> values;
  // The damaged Settings.ini already copied and reported in this run.
  QString damagedFile;
  std::function<void(const QString&)> report;
  QStringList pendingReports;
};
extern DeploymentSettings* deploymentSettings;

}  // namespace platform
