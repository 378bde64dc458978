#pragma once
// CArchLogDlg: the report window. A read-only text (control 1019) with both
// scroll bars shows the report log as it was when the window opened, and
// fills the window whenever its size changes. Modal, resizable, titled
// "Report", with an empty caption drawn in its frame.

#include "archive/core/AppLog.h"
#include "controls/BaseDialog.h"

class QPlainTextEdit;

class CArchLogDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kTemplateId = 137;
    static constexpr UINT kTextId = 1019;

    explicit CArchLogDlg(CAppLog& log, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPlainTextEdit* m_text;
};
