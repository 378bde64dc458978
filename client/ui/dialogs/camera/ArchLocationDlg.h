#pragma once
// Where recorded video comes from before the main window opens it:
//
// CArchLocationDlg asks for the source: "Local" (the client's own media
// archive), "Read from disk ..." (a folder, asked for next by CArchPathDlg),
// or the archive of one of the servers that have a name (a connection has
// one from the moment it is asked to connect until it is disconnected).
// "Open" stores the choice in the two program-wide values below and answers
// IDOK; without a selection they stay as they were. "Cancel" answers
// IDCANCEL and changes nothing. At opening the list selects the position
// equal to the source, so a server's archive preselects the first server.
//
// CArchPathDlg asks for that folder: an edit with the starting path and
// "Browse..." through the system's folder picker; "OK" takes the edit's
// text as it stands (the archive opening reports a folder it cannot read).
//
// GUI thread only.

#include "controls/BaseDialog.h"
#include "platform/ui/UiServices.h"

#include <string>

class CAppcCoreNetwork;
class CCustomButton;
class QComboBox;
class QLineEdit;

inline constexpr UINT IDD_ARCH_LOCATION = 640;
inline constexpr UINT IDD_ARCH_PATH = 641;

// The archive source: 0 the client's media archive, 1 a folder on disk, 2 a
// server's archive (2 at start). The archive server: the chosen server's
// connection index (0 at start). Program-wide, never stored.
inline constexpr int kArchiveSourceLocal = 0;
inline constexpr int kArchiveSourceDisk = 1;
inline constexpr int kArchiveSourceServer = 2;
int GetArchiveSource();
int GetArchiveServer();
// Tests and the program's start put them back to their start values.
void ResetArchiveChoice();

class CArchLocationDlg : public CBaseDialog {
public:
    // The network node of the program's object tree.
    explicit CArchLocationDlg(QWidget* parent = nullptr);
    // The network node is not owned; null lists no server.
    CArchLocationDlg(CAppcCoreNetwork* network, QWidget* parent);

    QComboBox* List() const { return m_list; }
    CCustomButton* OpenButton() const { return m_open; }
    CCustomButton* CancelButton() const { return m_cancel; }

    void OnOpen();

private:
    CAppcCoreNetwork* m_network;
    QComboBox* m_list = nullptr;
    CCustomButton* m_open = nullptr;
    CCustomButton* m_cancel = nullptr;
};

class CArchPathDlg : public CBaseDialog {
public:
    CArchPathDlg(const std::string& path, QWidget* parent = nullptr);

    // The path: the starting one, after IDOK the edit's text.
    const std::string& GetPath() const { return m_path; }

    QLineEdit* PathEdit() const { return m_edit; }
    CCustomButton* OkButton() const { return m_ok; }
    CCustomButton* CancelButton() const { return m_cancel; }
    CCustomButton* BrowseButton() const { return m_browse; }

    void OnBrowse();
    void OnOk();

private:
    std::string m_path;
    QLineEdit* m_edit = nullptr;
    CCustomButton* m_ok = nullptr;
    CCustomButton* m_cancel = nullptr;
    CCustomButton* m_browse = nullptr;
};
