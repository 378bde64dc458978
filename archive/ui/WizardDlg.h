#pragma once
// CWizardDlg: the frame of the archive tool's step-by-step dialogs, and
// CWizardPanel, the base of their pages. The frame shows one page at a
// time under a header band with the page's caption and "n/N. description";
// Next, Prev and Cancel move through the pages by the pages' answers:
//
// - OnActivate before a page would be shown (0 skips it; pages may do work
//   here, such as starting a run or choosing paths, and do it again each
//   time they are tried);
// - OnNext when Next is pressed on it (0 keeps the wizard there);
// - CanLeave before it is left in any direction or the wizard is cancelled
//   (0 keeps it). A window-manager close or Escape is a Cancel.
//
// Next on the last page closes with OK. The wizard owns its pages.
// GUI thread only.

#include "controls/BaseDialog.h"
#include "platform/ui/EnterOnRelease.h"

#include <memory>
#include <vector>

class CCustomButton;
class CWizardDlg;
class QLabel;

class CWizardPanel : public CBaseDialog {
    Q_OBJECT
public:
    CWizardPanel();
    // Builds the page as a child of the wizard on the area.
    virtual void Create(CWizardDlg* wizard, const QRect& area) = 0;
    virtual std::string GetCaption() = 0;
    virtual std::string GetDescription() = 0;
    virtual bool OnActivate() { return true; }
    virtual bool OnNext() { return true; }
    virtual bool CanLeave() { return true; }

protected:
    // Places the page and gives its main texts the bold font.
    void Place(CWizardDlg* wizard, const QRect& area);
    void keyPressEvent(QKeyEvent* event) override;
    QFont m_boldFont;
};

class CWizardDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kTemplateId = 421;
    static constexpr UINT kBandId = 1018, kCaptionId = 1013, kDescriptionId = 1014, kAreaId = 1000;
    static constexpr UINT kNextId = 1, kCancelId = 2, kPrevId = 1009;

    explicit CWizardDlg(QWidget* owner);
    ~CWizardDlg() override;

    // Before the wizard opens; the wizard owns the page.
    void AddPage(std::unique_ptr<CWizardPanel> page);
    // Creates the pages and shows the first that agrees to show (or the
    // last). DoModal calls it; tests may call it instead.
    void OnInitDialog();
    int RunModal();

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CWizardPanel* GetPage(int index) const { return m_pages.at(static_cast<size_t>(index)).get(); }
    // The first visible page; 0 when none is.
    int GetCurrentPage() const;
    void ShowPage(int index);

    void OnNext();
    void OnPrev();
    void OnCancel();

protected:
    void reject() override { OnCancel(); }
    void DrawFrame(CDrawContext& dc) override;

private:
    std::vector<std::unique_ptr<CWizardPanel>> m_pages;
    bool m_initialized = false;
    QRect m_band;
    QLabel* m_caption = nullptr;
    QLabel* m_description = nullptr;
    CCustomButton* m_next = nullptr;
    CCustomButton* m_prev = nullptr;
    CCustomButton* m_cancel = nullptr;
    QWidget* m_area = nullptr;
    // One Enter is one Next, and the Enter that closes the wizard ends here
    // instead of pressing OK of the window beneath.
    CEnterOnRelease m_enter{*this};
};
