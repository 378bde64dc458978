#pragma once
// CArchTypeDlg: the start-up question which archive to open: the server's
// (1), the client's (2) or none (0). OK keeps the ticked choice; any other
// way of closing keeps 0. Modal, without an owner.

#include "controls/BaseDialog.h"
#include "platform/ui/EnterOnRelease.h"

class QRadioButton;

class CArchTypeDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kTemplateId = 141;
    static constexpr UINT kServerId = 1050, kClientId = 1051, kNoneId = 1052, kQuestionId = 1053;

    explicit CArchTypeDlg(QWidget* parent = nullptr);
    int GetValue() const { return m_value; }

protected:
    void accept() override;

private:
    int m_value = 0;
    QRadioButton* m_server;
    QRadioButton* m_client;
    QRadioButton* m_none;
    // The start-up wizard may open right after: the Enter ends here.
    CEnterOnRelease m_enter{*this};
};
