/*
 * Builds the labels, edits and buttons of a dialog and moves text between edits and narrow
 * strings. The digits and password edits start from MakeDialogEdit, so they share its control id,
 * geometry and text margins, and then add their own restriction. Each new widget is a child of the
 * parent passed in, which deletes it.
 */
#include "client/ui/common/DialogFields.h"

#include "controls/BaseDialog.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "platform/ui/QtText.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

QLabel* MakeDialogLabel(QWidget* parent, const QString& text, const QRect& where)
{
    auto* label = new QLabel(text, parent);
    // Without this, QLabel guesses the format and would render text that looks like HTML as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(where);
    return label;
}

QLineEdit* MakeDialogEdit(QWidget* parent, UINT id, const QRect& where)
{
    auto* edit = new QLineEdit(parent);
    SetDlgCtrlID(edit, id);
    edit->setGeometry(where);
    SetEditTextMargins(edit);
    return edit;
}

QLineEdit* MakeDigitsEdit(QWidget* parent, UINT id, const QRect& where)
{
    QLineEdit* edit = MakeDialogEdit(parent, id, where);
    // The star lets the field be emptied; the edit is the validator's parent, so both go together.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QLineEdit* MakePasswordField(QWidget* parent, UINT id, const QRect& where, int maxChars)
{
    QLineEdit* edit = MakeDialogEdit(parent, id, where);
    edit->setEchoMode(QLineEdit::Password);
    if (maxChars > 0)
        edit->setMaxLength(maxChars);
    return edit;
}

void ShowKeptPassword(QLineEdit* edit, bool kept)
{
    // The placeholder shows only while the edit is empty, so old text has to go first.
    edit->clear();
    edit->setPlaceholderText(kept ? QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022") : QString());
}

CCustomButton* MakeDialogButton(QWidget* parent, UINT id, const QRect& where, const QString& text)
{
    auto* button = new CCustomButton(parent);
    SetDlgCtrlID(button, id);
    button->setGeometry(where);
    button->setText(text);
    return button;
}

std::string EditText(const QLineEdit* edit) { return QStringToAnsi(edit->text()); }

void SetEditText(QLineEdit* edit, const std::string& text)
{
    const QString q = AnsiToQString(text);
    if (edit->text() != q)
        edit->setText(q);
}
