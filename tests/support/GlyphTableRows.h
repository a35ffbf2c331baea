/*
 * Gives tests the glyph table as a map from glyph name to source, the two folders needed to find
 * the files, and the views' image names as a plain array. The table is read from the source tree
 * anew on each call of glyphTableRows(), with no cache. The array is independent of that map and
 * has to be used by position: "scroll2_edit" and "mail_forward" each occur twice, and "Palme" and
 * "palme" differ only in case, so turning it into a set or sorting it would lose information.
 */
#pragma once
// The rows of the checked-in glyph table (platform/gui/GlyphTable.txt): glyph file name and its
// source, a path below the Tango theme's 16x16 folder or "drawn".
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>

namespace testsupport {

// VELMORA_SOURCE_DIR must be defined by the build as a string literal, because it is joined to the
// rest of the path at compile time. The result does not depend on the working directory of the
// test.
inline QString glyphTablePath() {
  return QStringLiteral(VELMORA_SOURCE_DIR "/platform/gui/GlyphTable.txt");
}

// A fixed system path, so the folder exists only where the Tango icon theme is installed there.
// Nothing here checks for it.
inline QString tango16Folder() {
  return QStringLiteral("/usr/share/icons/Tango/16x16");
}

// Name to source; a malformed or repeated row makes the map empty, so that every check fails.
inline QMap<QString, QString> glyphTableRows() {
  QMap<QString, QString> rows;
  QFile file(glyphTablePath());
  // A table that cannot be opened gives the same empty map as a malformed one. A caller that
  // merely loops over the rows would then check nothing, so test for an empty map first.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  // Exactly two columns without blanks inside, separated by one or more spaces: "a   b" gives "a"
  // and "b", while "a", "a b c" and columns separated only by a tab do not match. Static, so the
  // expression is built once per program.
  static const QRegularExpression row(QStringLiteral("^(\\S+) +(\\S+) *$"));
  while (!file.atEnd()) {
    // Trimming removes the line end, and it also lets an indented "#" line count as a comment
    // below.
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.startsWith(u'#') || line.isEmpty()) continue;
    const QRegularExpressionMatch m = row.match(line);
    // One bad row discards the rows read before it too, so a caller never works with part of a
    // table. The comparison is case-sensitive: names that differ only in case are separate rows,
    // not repeats.
    if (!m.hasMatch() || rows.contains(m.captured(1))) return {};
    rows.insert(m.captured(1), m.captured(2));
  }
  // QMap sorts by key, so iterating gives the glyph names in ascending order and not in the order
  // of the file.
  return rows;
}

// The files of the views' shared image list, without ".png", in the list's order.
inline const char* const kViewImageList[] = {"arrow_left_blue",
                                             "arrow_right_blue",
                                             "heute",
                                             "VLine",
                                             "KaMod3",
                                             "KaMod4",
                                             "KaMod5",
                                             "KaMod6",
                                             "KaMod7",
                                             "KaMod8",
                                             "calender",
                                             "mail",
                                             "Geburtstag",
                                             "PfeilUntenBlau",
                                             "Palme",
                                             "goblet_gold",
                                             "goblet_silver",
                                             "KaMod9",
                                             "folder",
                                             "folder_add",
                                             "folder_delete",
                                             "folder_edit",
                                             "mail_into",
                                             "gear",
                                             "scroll2_edit",
                                             "mail_forward",
                                             "garbage",
                                             "spam",
                                             "sign_forbidden",
                                             "mail_out",
                                             "mail_forward",
                                             "mail_forward_all",
                                             "mail_received",
                                             "mail_information",
                                             "mail_answhered",
                                             "eyeglasses",
                                             "eyeglasses-minus",
                                             "scroll2_edit",
                                             "printer",
                                             "Data",
                                             "Copy",
                                             "check2",
                                             "Kalender",
                                             "document_edit",
                                             "businesspeople2",
                                             "paperclip",
                                             "AusrufezeichenRot",
                                             "calendar",
                                             "chart_column",
                                             "save",
                                             "floppy_disks",
                                             "bullet_ball_yellow",
                                             "calendars",
                                             "calendar_new",
                                             "DeleteMini",
                                             "server_mail",
                                             "cabinet_open",
                                             "bullet_square_glass_blue",
                                             "Arrow",
                                             "ArrowGreen",
                                             "DartDown",
                                             "DartUp",
                                             "user",
                                             "Cross",
                                             "pencil",
                                             "element_add",
                                             "table_add",
                                             "table_delete",
                                             "table_column_add",
                                             "table_column_delete",
                                             "table_row_add",
                                             "table_row_delete",
                                             "table_row",
                                             "table_edit",
                                             "code",
                                             "code_delete",
                                             "palme",
                                             "Cancel",
                                             "DeleteMiniGray",
                                             "BlueDartLeft",
                                             "BlueDartRight",
                                             "BlueDartLeftMini",
                                             "BlueDartRightMini",
                                             "DartRight"};

}  // namespace testsupport
