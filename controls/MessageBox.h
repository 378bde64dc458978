#pragma once
// CMessageBox: the program's own modal message box, used instead of the
// system one once the program runs: a themed base dialog with a centred
// text, one to three custom buttons labelled from the user texts, a warning
// beep and a topmost window. The free functions answer the system's result
// values (IDOK, IDCANCEL, IDYES, IDNO), so callers test them as they would a
// system message box.
//
// CMessageDlg: a modeless message window of the same look (a text or a
// picture, centred on the primary screen, an optional OK button); the
// start-up splash uses it.
//
// GUI thread only.

#include "controls/BaseDialog.h"
#include "controls/CustomButton.h"
#include "platform/ui/UiServices.h"

#include <QLabel>

#include <string>

inline constexpr UINT IDD_MESSAGE_BOX = 417;
inline constexpr UINT IDD_MESSAGE_DLG = 488;
inline constexpr UINT IDC_MESSAGE_TEXT = 1223;
inline constexpr UINT IDC_MESSAGE_NO = 1400;
inline constexpr UINT IDC_MESSAGE_PICTURE = 1508;
inline constexpr UINT IDI_MESSAGE_CAPTION = 133;
// User texts of the buttons.
inline constexpr UINT IDS_YES = 451;
inline constexpr UINT IDS_NO = 452;
inline constexpr UINT IDS_CANCEL = 453;
inline constexpr UINT IDS_OK = 454;

class CMessageBox : public CBaseDialog {
    Q_OBJECT
public:
    // type: MB_OK, MB_OKCANCEL, MB_YESNOCANCEL or MB_YESNO; any other value
    // shows the template's three buttons and answers IDOK.
    CMessageBox(const std::string& text, const std::string& caption, UINT type, QWidget* parent = nullptr);

    // What the box answered; IDOK until a button closes it.
    int GetResult() const { return m_result; }
    CCustomButton* OkButton() { return m_okButton; }
    CCustomButton* NoButton() { return m_noButton; }
    CCustomButton* CancelButton() { return m_cancelButton; }
    QLabel* TextLabel() { return m_text; }

    void accept() override;  // OK / Yes button, Enter
    void reject() override;  // Cancel button, Esc, closing

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnNo();

    QLabel* m_text = nullptr;
    CCustomButton* m_okButton = nullptr;
    CCustomButton* m_noButton = nullptr;
    CCustomButton* m_cancelButton = nullptr;
    UINT m_type;
    int m_result = IDOK;
    bool m_shown = false;
};

int ShowMessageBox(const std::string& text, UINT type, QWidget* parent = nullptr);
int ShowMessageBoxCaption(const std::string& text, const std::string& caption, UINT type, QWidget* parent = nullptr);
int ShowMessageBoxById(UINT textId, UINT type, QWidget* parent = nullptr);

class CMessageDlg : public CBaseDialog {
    Q_OBJECT
public:
    // Creates the window hidden; the owner ends it with close() or delete
    // (it deletes itself when closed).
    explicit CMessageDlg(QWidget* parent = nullptr);

    // Shows the text, or the picture at its own size (a null picture gives
    // the 356 x 110 text window); the OK button only with withOkButton. The
    // window is on the screen when Show returns: it waits (2 s at most) for
    // the window system to map it, runs no user input meanwhile, and paints.
    void Show(const std::string& text, BOOL withOkButton, const QImage& bitmap);

    QLabel* PictureLabel() { return m_picture; }
    QLabel* TextLabel() { return m_text; }
    CCustomButton* OkButton() { return m_okButton; }

    void accept() override;  // OK hides the window; it stays alive

private:
    QLabel* m_picture = nullptr;
    QLabel* m_text = nullptr;
    CCustomButton* m_okButton = nullptr;
};
