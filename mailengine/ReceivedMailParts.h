#pragma once
// The part walk of received IMAP mails and of mail files opened from outside: every leaf
// entity of the message becomes one part record, in order; multipart containers are walked
// through, not stored, and an enclosed message is one part with the whole message as its
// bytes. The walk is bounded, since the mail comes from outside.
#include <QByteArray>
#include <QString>

#include "MimeMessage.h"

class TPartInfos;

// MIME entities of one message that are read (containers and enclosed entities included).
inline constexpr int MaxReceivedMailParts = 1000;
// Levels of multiparts and enclosed messages below the message itself.
inline constexpr int MaxReceivedMailDepth = 100;

platform::mime::MimeLimits ReceivedMailLimits();

// Appends one part record per part of Message to Parts (numbered from 0). Returns a text
// that says which bound cut the walk, empty when the whole message was read.
QString ReadReceivedMailParts(const platform::mime::MimeMessage& Message, TPartInfos* Parts);
