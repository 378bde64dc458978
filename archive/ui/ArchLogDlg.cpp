#include "archive/ui/ArchLogDlg.h"

#include "archive/core/ArchiveTexts.h"
#include "controls/ControlIds.h"
#include "controls/ResourceText.h"
#include "platform/ui/QtText.h"

#include <QPlainTextEdit>
#include <QSizeGrip>

CArchLogDlg::CArchLogDlg(CAppLog& log, QWidget* parent) : CBaseDialog(kTemplateId, parent)
{
    // The window is titled "Report"; the caption drawn in the frame stays empty.
    setWindowTitle(LoadResourceQText(archive_text::kReport));
    SetTitle(std::string(), 0);
    m_text = new QPlainTextEdit(this);
    SetDlgCtrlID(m_text, kTextId);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QString text = AnsiToQString(log.GetText());
    text.replace("\r\n", "\n");
    m_text->setPlainText(text);
    setSizeGripEnabled(true);
    resize(560, 400);
}

void CArchLogDlg::resizeEvent(QResizeEvent* event)
{
    CBaseDialog::resizeEvent(event);
    // Below the drawn caption tab and inside the frame lines.
    m_text->setGeometry(4, 8, width() - 8, height() - 12);
}
