#pragma once
// Plays a sound file without waiting for it, through the desktop's sound server.
#include <QString>

namespace platform {

// The reminder sound that a Debian desktop has (sound-theme-freedesktop).
inline const QString defaultReminderSound =
    QStringLiteral("/usr/share/sounds/freedesktop/stereo/alarm-clock-elapsed.oga");

// Starts the first player found (PipeWire's, PulseAudio's, then ALSA's) on the file, as a
// detached program with the file's absolute path as its only argument (a name starting
// with "-" must never read as an option). False when the file is missing or no
// player could be started.
bool playSoundFile(const QString& FileName);

}  // namespace platform
