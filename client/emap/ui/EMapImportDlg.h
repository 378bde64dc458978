#pragma once
// CEMapImportDlg: fetches the e-map a connected server keeps, with its
// background pictures, into a fresh document for the editor. The operator
// picks a connection slot and presses "Import": the dialog asks the server
// for its e-map (1100 type 1), reads the reply into the document, drops the
// objects whose channel the server reports absent, then asks
// for each background picture in turn (type 2) until all have arrived, binds
// the document to the chosen slot and ends with OK. "Replace the current
// e-map" says whether the editor replaces its whole map with the result or
// adds it as a sub-map.
//
// The received objects carry the server's own connection numbers: they are
// renumbered to the chosen slot first, and then pruned by what the server
// of that slot reports to the live model (whichever map the model is bound
// to: a hand-made map need not know the server yet).
//
// The exchange's second targets bring the replies: WM_APP + 101 when e-map
// bytes arrived for a slot, WM_APP + 102 when a slot's picture list
// changed. They carry the import's own requests only (the automatic map
// asks the same server through the first targets), and each counts only in
// its step: the e-map first, then the pictures. The dialog withdraws both
// when it goes.
//
// GUI thread only.

#include "controls/BaseDialog.h"
#include "controls/CustomButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace EMAP {

class CEMapDoc;
class CEMapExt;

class CEMapImportDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kTemplate = 12251;
    static constexpr UINT kBlobMessage = WM_APP + 101;
    static constexpr UINT kGuidMessage = WM_APP + 102;

    // ext: the e-map extension whose model, exchange and connections are
    // used; doc: the fresh target document.
    CEMapImportDlg(QWidget* parent, CEMapExt* ext, CEMapDoc* doc);
    ~CEMapImportDlg() override;

    BOOL GetReplace() const { return m_bReplace; }
    int GetConnection() const { return m_nConnection; }
    void OnImport();

    QComboBox* ServerList() { return m_servers; }
    QCheckBox* ReplaceBox() { return m_replaceBox; }
    QLabel* Status() { return m_status; }
    CCustomButton* ImportButton() { return m_importButton; }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnBlob(int slot);
    void OnGuids(int slot);
    void Succeed();
    void Fail();
    void EnableControls(bool enable);

    BOOL m_bReplace = FALSE;
    CEMapExt* m_pExt;
    CEMapDoc* m_pDoc;
    int m_nConnection = -1;
    enum class Phase { Idle, WaitingForMap, FetchingPictures };
    Phase m_phase = Phase::Idle;
    QLabel* m_status = nullptr;
    QCheckBox* m_replaceBox = nullptr;
    QComboBox* m_servers = nullptr;
    CCustomButton* m_importButton = nullptr;
    CCustomButton* m_cancelButton = nullptr;
};

} // namespace EMAP
