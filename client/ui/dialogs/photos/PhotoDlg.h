#pragma once
// CPhotoDlg: the photo viewer ("Save frame to a file"). It shows one still
// picture, a live cell's snapshot or a photo from the photo folder,
// stretched over its picture frame, optionally with the caption band of
// camera text and time, and saves it as a photo or prints it.
//
// The source picture (24-bit, or planar as the display surface hands it
// out) is the caller's and must outlive the dialog; the viewer composes
// from it into its own export frame each time the overlay box changes, and
// saves and prints the picture as shown. Nothing is written to the photo
// folder except by Save. Save and print failures are reported by a message
// box and the viewer stays open.
//
// The mark value is 0 (photos are saved unmarked) unless the caller sets
// one: the photos panel hands over the program's mark value for a stored
// photo whose mark checked out, so that only such a photo is marked again.
//
// CPhotoNameDlg: asks for the text of the photo's name (at most 29
// characters) and says, when the photo will be marked, that it will be. The
// text goes into the name as typed; one that cannot (IsValidPhotoText of
// Photo.h) is refused with a message and the dialog stays open.
//
// GUI thread only.

#include "client/display/ExportFrame.h"
#include "controls/BaseDialog.h"
#include "platform/base/Bitmap.h"
#include "platform/base/Types.h"
#include "platform/ui/UiServices.h"

#include <string>

class CCustomButton;
class CPhotoSettings;
class QCheckBox;
class QLabel;
class QLineEdit;

inline constexpr UINT IDD_PHOTO_DLG = 21007;
inline constexpr UINT IDC_PHOTO_FRAME = 1220;
inline constexpr UINT IDC_PHOTO_STATUS = 1223;
inline constexpr UINT IDC_PHOTO_OVERLAY = 1450;
inline constexpr UINT IDC_PHOTO_SAVE = 1221;
inline constexpr UINT IDC_PHOTO_PRINT = 1481;

inline constexpr UINT IDD_PHOTO_NAME = 682;
inline constexpr UINT IDC_PHOTO_NAME_EDIT = 1544;
inline constexpr UINT IDC_PHOTO_NAME_NOTE = 1223;

class CPhotoNameDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 29;

    CPhotoNameDlg(QWidget* parent, BOOL marked);

    // The entered text as typed (UTF-8), set by OK.
    const std::string& GetName() const { return m_name; }

    QLineEdit* NameEdit() const { return m_edit; }
    QLabel* NoteLabel() const { return m_note; }
    CCustomButton* OkButton() const { return m_ok; }
    CCustomButton* CancelButton() const { return m_cancel; }

public slots:
    void accept() override;
    void reject() override { done(IDCANCEL); }

private:
    BOOL m_marked;
    std::string m_name;
    QLineEdit* m_edit = nullptr;
    QLabel* m_note = nullptr;
    CCustomButton* m_ok = nullptr;
    CCustomButton* m_cancel = nullptr;
};

class CPhotoDlg : public CBaseDialog {
    Q_OBJECT
public:
    // camera: connection x 32 + camera; caption: the camera's name (empty
    // for a stored photo); time: the picture's FILETIME. Composes the
    // picture at once, and again with the caption band when the window is
    // set up with the overlay box checked.
    CPhotoDlg(int camera, const std::string& caption, INT64 time, const BITMAPINFOHEADER* header, const BYTE* bits,
              CPhotoSettings* settings, QWidget* parent = nullptr);
    ~CPhotoDlg() override;

    // Both before DoModal.
    void SetStatusText(const std::string& text);
    void SetMarkValue(DWORD markValue) { m_markValue = markValue; }
    DWORD GetMarkValue() const { return m_markValue; }

    // The handlers of the overlay box, Save and Print.
    void OnOverlay();
    void OnSave();
    void OnPrint();

    // The picture as shown, saved and printed.
    const CExportFrame& GetFrame() const { return m_frame; }
    // Where the picture is painted, in client coordinates: the frame's
    // rectangle without its top and left line.
    RECT GetPictureRect() const;

    QCheckBox* OverlayCheck() const { return m_overlay; }
    QLabel* StatusLabel() const { return m_status; }
    CCustomButton* SaveButton() const { return m_save; }
    CCustomButton* PrintButton() const { return m_print; }
    CCustomButton* CloseButton() const { return m_close; }

public slots:
    void accept() override { done(IDOK); }
    void reject() override { done(IDCANCEL); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void InitDialog();
    void Compose(bool withCaption);

    int m_camera;
    std::string m_caption;
    INT64 m_time;
    const BITMAPINFOHEADER* m_sourceHeader;
    const BYTE* m_sourceBits;
    CPhotoSettings* m_settings;
    CExportFrame m_frame;
    DWORD m_markValue = 0;
    QWidget* m_pictureFrame = nullptr;
    QLabel* m_status = nullptr;
    QCheckBox* m_overlay = nullptr;
    CCustomButton* m_save = nullptr;
    CCustomButton* m_print = nullptr;
    CCustomButton* m_close = nullptr;
};
