/*
 * Creates the buttons, labels and bold font shared by the archive windows, placing each control by
 * fixed rectangle and giving it its id.
 */
#include "archive/ui/ArchiveWidgets.h"

#include "platform/ui/Font.h"

CCustomButton* MakeArchiveButton(QWidget* parent, UINT id, const QRect& where, const QString& text)
{
    auto* button = new CCustomButton(parent);
    SetDlgCtrlID(button, id);
    button->setGeometry(where);
    button->setText(text);
    return button;
}

QLabel* MakeArchiveLabel(QWidget* parent, UINT id, const QRect& where, const QString& text)
{
    auto* label = new QLabel(text, parent);
    // Qt would otherwise guess the format and could read a text containing tags as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // An id of 0 leaves the label without a number.
    if (id)
        SetDlgCtrlID(label, id);
    label->setGeometry(where);
    return label;
}

QFont ArchiveBoldFont()
{
    return MakeFont(14, FW_BOLD, "MS Sans Serif");
}
