#pragma once
// The framework's questions to the user, through the dialog service. Kept apart from the
// dialog service's header, whose FMX control types share names with the stored records'.
#include <QFont>
#include <QString>

class QWidget;

// The font dialog preset with Font; true, with Font changed, on OK.
bool AskFont(QFont& Font, QWidget* Parent = nullptr);
// A message box with an OK button.
void TellUser(const QString& Text, QWidget* Parent = nullptr);
