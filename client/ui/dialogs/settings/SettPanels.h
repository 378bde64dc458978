#pragma once
// The three pages of the settings dialog. Each fills its controls from the
// models at creation and writes them back only in Apply, which the dialog
// calls on OK in page order. GUI thread only.
//
// "General" (CSettPanel1): language (the program's own, English, and the
// languages whose library lang/zemc_lang_<code>.so is there), time and date format, the display
// type (the renderer factory's modes), the archive browser's monitor, and
// the kiosk switches: "System shell" makes this program the session's shell
// (the framework's shell value, which a kiosk session set up outside the
// program reads; see docs/client-dialogs.md) and "Disable system keys" sets
// the framework's Task Manager value.
// "Photos" (CSettPanel2): photo folder and printing.
// "Settings" (CSettPanel3): protecting the settings with a password.

#include "controls/BaseDialog.h"

#include <string>

class CAppc;
class CCustomButton;
class QComboBox;
class QLineEdit;

class CSettPanel1 : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kIdTemplate = 422;
    static constexpr UINT kIdLanguage = 1048;
    static constexpr UINT kIdTime = 1049;
    static constexpr UINT kIdDate = 1050;
    static constexpr UINT kIdDisplayType = 1708;
    static constexpr UINT kIdArchMonitor = 1707;
    static constexpr UINT kIdSystemShell = 1088;
    static constexpr UINT kIdSystemKeys = 1089;

    CSettPanel1(CAppc* root, QWidget* parent, const RECT& area);

    // Stores the page. True when the shell setting changed, so that the
    // dialog asks for a restart once everything is stored and saved.
    bool Apply();

    QComboBox* Languages() const { return m_language; }
    QComboBox* TimeFormats() const { return m_time; }
    QComboBox* DateFormats() const { return m_date; }
    QComboBox* DisplayTypes() const { return m_displayType; }
    QComboBox* Monitors() const { return m_monitor; }
    CCustomButton* SystemShell() const { return m_shell; }
    CCustomButton* SystemKeys() const { return m_keys; }

private:
    CAppc* m_root;
    QComboBox* m_language = nullptr;
    // The language in use when the page opened.
    int m_shownLanguage = 0;
    bool m_languagePicked = false;
    QComboBox* m_time = nullptr;
    QComboBox* m_date = nullptr;
    QComboBox* m_displayType = nullptr;
    QComboBox* m_monitor = nullptr;
    CCustomButton* m_shell = nullptr;
    CCustomButton* m_keys = nullptr;
};

class CSettPanel2 : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kIdTemplate = 684;
    static constexpr UINT kIdFolder = 1338;
    static constexpr UINT kIdBrowse = 1339;
    static constexpr UINT kIdPrinter = 1628;
    static constexpr UINT kIdOrientation = 1630;
    static constexpr UINT kIdScale = 1632;

    CSettPanel2(CAppc* root, QWidget* parent, const RECT& area);
    void Apply();
    void OnBrowse();

    QLineEdit* Folder() const { return m_folder; }
    QComboBox* Printers() const { return m_printer; }
    QComboBox* Orientations() const { return m_orientation; }
    QComboBox* Scales() const { return m_scale; }

private:
    void UpdateOrientation();

    CAppc* m_root;
    QLineEdit* m_folder = nullptr;
    QComboBox* m_printer = nullptr;
    QComboBox* m_orientation = nullptr;
    QComboBox* m_scale = nullptr;
};

class CSettPanel3 : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kIdTemplate = 12252;
    static constexpr UINT kIdProtect = 1143;

    CSettPanel3(CAppc* root, QWidget* parent, const RECT& area);
    void Apply();
    // "Protect with password": the current password first; then off, or a
    // new password and on.
    void OnProtect();

    CCustomButton* Protect() const { return m_protect; }
    const std::string& GetPassword() const { return m_password; }

private:
    CAppc* m_root;
    std::string m_password;
    CCustomButton* m_protect = nullptr;
};
