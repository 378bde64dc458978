/*
 * Builds a small dialog with three radio buttons and turns the ticked one into a number when it is
 * accepted. The value starts at 0 and is written only in accept, so a caller that reads it after
 * any other way of closing gets the same answer as for the third choice.
 */
#include "archive/ui/ArchTypeDlg.h"

#include "archive/core/ArchiveResources.h"
#include "archive/core/ArchiveTexts.h"
#include "archive/ui/ArchiveWidgets.h"

#include <QRadioButton>

namespace {
constexpr int kWidth = 330, kHeight = 200;
} // namespace

CArchTypeDlg::CArchTypeDlg(QWidget* parent) : CBaseDialog(kTemplateId, parent)
{
    resize(kWidth, kHeight);
    SetTitle(LoadResourceText(archive_text::kSelectArchive), kArchiveIconCaption);
    auto* question =
        MakeArchiveLabel(this, kQuestionId, QRect(16, 40, kWidth - 32, 20), LoadResourceQText(archive_text::kTypeQuestion));
    question->setFont(ArchiveBoldFont());
    // The buttons share the dialog as parent, and Qt then keeps just one of them ticked.
    auto radio = [this](UINT id, UINT text, int y) {
        auto* button = new QRadioButton(LoadResourceQText(text), this);
        SetDlgCtrlID(button, id);
        button->setGeometry(28, y, kWidth - 56, 20);
        return button;
    };
    m_server = radio(kServerId, archive_text::kTypeServer, 70);
    m_client = radio(kClientId, archive_text::kTypeClient, 94);
    m_none = radio(kNoneId, archive_text::kTypeNone, 118);
    // The radio of the current value (0 at first).
    m_none->setChecked(true);
    auto* ok = MakeArchiveButton(this, 1, QRect(kWidth - 100, kHeight - 38, 84, 26), LoadResourceQText(archive_text::kOk));
    ok->setDefault(true);
    connect(ok, &QAbstractButton::clicked, this, &CArchTypeDlg::accept);
}

void CArchTypeDlg::accept()
{
    // Stored before the base class closes the dialog, so the value is ready when the modal call
    // returns.
    m_value = m_server->isChecked() ? 1 : m_client->isChecked() ? 2 : 0;
    CBaseDialog::accept();
}
