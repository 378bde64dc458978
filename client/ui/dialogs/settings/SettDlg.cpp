/*
 * Holds the three settings pages under a painted tab strip and stores them together on OK. The
 * strip is no widget of its own: paintEvent draws it and mousePressEvent finds the tab that was
 * hit. OnOK runs the pages' Apply methods, then the save function, then the restart question, and
 * closes last; both functions can be replaced by the caller.
 */
#include "client/ui/dialogs/settings/SettDlg.h"

#include "client/core/Appc.h"
#include "client/ui/dialogs/settings/SettPanels.h"
#include "client/ui/dialogs/settings/SettingsResources.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"
#include "framework/SystemUtil.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// The frame the pages fill, in client pixels; the tabs stand above it.
constexpr RECT kPageFrame{12, 62, 348, 280};

// The parent widget owns the button, so the returned pointer needs no delete.
CCustomButton* MakeButton(QWidget* parent, UINT id, const QRect& where, const QString& text)
{
    auto* button = new CCustomButton(parent);
    SetDlgCtrlID(button, id);
    button->setGeometry(where);
    button->setText(text);
    return button;
}

}  // namespace

CSettDlg::CSettDlg(CAppc* root, QWidget* parent) : CBaseDialog(IDD_SETT_DLG, parent), m_root(root)
{
    resize(kWidth, kHeight);
    SetTitle(LoadResourceText(sett_text::kSettings), IDI_SETTINGS_CAPTION);
    // Looked up when the save runs, not at opening; without a holder nothing is saved.
    m_saveTree = [] {
        if (CAppcHolder* holder = GetAppCoreHolder())
            holder->SaveDefaultSettings();
    };
    m_question = [this](UINT textId) { return ShowMessageBoxById(textId, MB_YESNO, this); };

    auto* ok = MakeButton(this, IDOK, QRect(kWidth - 180, kHeight - 40, 80, 26), LoadResourceQText(IDS_OK));
    auto* cancel = MakeButton(this, IDCANCEL, QRect(kWidth - 92, kHeight - 40, 80, 26), LoadResourceQText(IDS_CANCEL));
    ok->setDefault(true);
    connect(ok, &QAbstractButton::clicked, this, &CSettDlg::OnOK);
    connect(cancel, &QAbstractButton::clicked, this, [this] { done(IDCANCEL); });

    // All three pages are built at opening, so OnOK can apply a page the operator never looked at.
    m_page1 = new CSettPanel1(root, this, kPageFrame);
    m_page2 = new CSettPanel2(root, this, kPageFrame);
    m_page3 = new CSettPanel3(root, this, kPageFrame);
    // The area goes one pixel beyond the pages on the left, right and bottom, here to 11, 349 and
    // 281, and one tab height above them.
    const RECT tabs{kPageFrame.left - 1, kPageFrame.top - CTabPageStrip::kTabHeight, kPageFrame.right + 1,
                    kPageFrame.bottom + 1};
    m_tabs.SetOwner(this);
    m_tabs.SetArea(&tabs);
    m_tabs.AddPage(LoadResourceText(sett_text::kGeneralPage), m_page1, 0);
    m_tabs.AddPage(LoadResourceText(sett_text::kPhotosPage), m_page2, 0);
    m_tabs.AddPage(LoadResourceText(sett_text::kSettingsPage), m_page3, 0);
    m_tabs.SelectPage(0);
}

CSettDlg::~CSettDlg() = default;

void CSettDlg::OnOK()
{
    // The result is kept, not acted on, until the other pages and the tree are stored.
    const bool shellChanged = m_page1->Apply();
    m_page2->Apply();
    m_page3->Apply();
    // An empty function skips the save; an empty question below likewise means no restart.
    if (m_saveTree)
        m_saveTree();
    // A restart ends the program: ask only once every choice is stored.
    if (shellChanged && m_question && m_question(sett_text::kRestartQuestion) == IDYES)
        RestartSystem();
    done(IDOK);
}

void CSettDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDrawContext dc(painter);
    DrawFrame(dc);
    m_tabs.Draw(dc);
}

void CSettDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const POINT p = FromQPoint(event->position().toPoint());
        const int tab = m_tabs.HitTest(&p);
        if (tab >= 0) {
            m_tabs.SelectPage(tab);
            // The strip is painted by this dialog, so a new selection needs a repaint to show.
            update();
        }
    }
    CBaseDialog::mousePressEvent(event);
}
