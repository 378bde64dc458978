#pragma once
// Small builders shared by the connection and address dialogs: labels,
// edits and custom buttons placed at pixel rectangles of the dialog
// templates, with the dialogs' font and plain-text labels.

#include "platform/base/Types.h"

#include <QRect>
#include <QString>

#include <string>

class CCustomButton;
class QLabel;
class QLineEdit;
class QWidget;

QLabel* MakeDialogLabel(QWidget* parent, const QString& text, const QRect& where);
QLineEdit* MakeDialogEdit(QWidget* parent, UINT id, const QRect& where);
// An edit that takes digits only (port fields).
QLineEdit* MakeDigitsEdit(QWidget* parent, UINT id, const QRect& where);
// A masked edit of at most maxChars characters (0: no limit of its own).
QLineEdit* MakePasswordField(QWidget* parent, UINT id, const QRect& where, int maxChars);
// A kept password is a hash or a digest and cannot be shown: while one is
// kept the field stays empty and shows a placeholder. The caller keeps the
// stored one when the field is left empty and replaces it by what is typed.
void ShowKeptPassword(QLineEdit* edit, bool kept);
CCustomButton* MakeDialogButton(QWidget* parent, UINT id, const QRect& where, const QString& text);
// Texts are in the program's narrow code page, as the models keep them.
std::string EditText(const QLineEdit* edit);
// Sets the text only when it differs (keeps the cursor and sends no change).
void SetEditText(QLineEdit* edit, const std::string& text);
