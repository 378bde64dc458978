#pragma once
// CCamRecordDlg: the list of every camera whose local recording is on, in
// connection and camera order, with "Disable recording" for the selected
// row. A row shows "REC00", "REC01"... and "server : camera"; a server
// without name reads "SERVER n" (connection counted from 0), a camera
// without name "CAMERA n" (camera index counted from 0). Each row carries
// its camera number.
//
// "Disable recording" stores the camera's recording as off, tells the
// server and fills the list again. The network node is not owned.
// GUI thread only.

#include "controls/BaseDialog.h"
#include "platform/ui/UiServices.h"

class CAppcCoreNetwork;
class CCustomButton;
class QTreeWidget;

inline constexpr UINT IDD_CAM_RECORD = 620;

class CCamRecordDlg : public CBaseDialog {
public:
    CCamRecordDlg(CAppcCoreNetwork* network, QWidget* parent = nullptr);

    QTreeWidget* List() const { return m_list; }
    CCustomButton* DisableButton() const { return m_disable; }
    CCustomButton* CloseButton() const { return m_close; }
    // The camera number of a row, -1 for none.
    int RowCamera(int row) const;

    // Fills the list from the cameras' settings.
    void Fill();
    void OnDisable();

private:
    CAppcCoreNetwork* m_network;
    QTreeWidget* m_list = nullptr;
    CCustomButton* m_disable = nullptr;
    CCustomButton* m_close = nullptr;
};
