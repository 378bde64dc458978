#pragma once
// CSettDlg ("Settings"): the client's general settings on three pages,
// "General", "Photos" and "Settings". Nothing is applied before OK. OK
// stores the pages in that order, saves the object tree, and only then,
// when the "System shell" choice changed, asks whether to restart the
// machine: a restart ends the program, and everything chosen is kept by
// then. Cancel stores nothing.
//
// The kiosk switches (shell, system keys) write the framework's values at
// once; the models are written to the registry with the tree.
//
// GUI thread only.

#include "controls/BaseDialog.h"
#include "controls/TabPageStrip.h"

#include <functional>

class CAppc;
class CCustomButton;
class CSettPanel1;
class CSettPanel2;
class CSettPanel3;

inline constexpr UINT IDD_SETT_DLG = 355;

class CSettDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 330;

    explicit CSettDlg(CAppc* root, QWidget* parent = nullptr);
    ~CSettDlg() override;

    // Saves the object tree; by default the program's default settings
    // (the main window passes its own save, which also stores the group).
    void SetSaveTree(std::function<void()> save) { m_saveTree = std::move(save); }
    // A Yes/No question by user text; the program's message box unless a
    // caller (a test) sets another.
    void SetQuestion(std::function<int(UINT textId)> question) { m_question = std::move(question); }

    CSettPanel1* GeneralPage() const { return m_page1; }
    CSettPanel2* PhotosPage() const { return m_page2; }
    CSettPanel3* SettingsPage() const { return m_page3; }
    CTabPageStrip& Tabs() { return m_tabs; }

    void OnOK();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CAppc* m_root;
    std::function<void()> m_saveTree;
    std::function<int(UINT)> m_question;
    CTabPageStrip m_tabs;
    CSettPanel1* m_page1 = nullptr;
    CSettPanel2* m_page2 = nullptr;
    CSettPanel3* m_page3 = nullptr;
};
