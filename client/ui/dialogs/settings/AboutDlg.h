#pragma once
// CAboutDlg: the client's name, version, edition, the maker's notice, web
// address, icon and picture. Every text and picture comes from the
// branding service (controls/Branding.h), so a reseller's branding library
// replaces them without a new build. The layout is the program's own in
// every language: no language library changes it.
//
// GUI thread only.

#include "controls/BaseDialog.h"

#include <string>

class QGroupBox;
class QLabel;

inline constexpr UINT IDD_ABOUT = 100;

// The program's "FileVersion" as the about box shows it: every "," made a
// "." and every blank removed ("1, 2, 0, 7" reads "1.2.0.7").
std::string AboutVersionText(const std::string& fileVersion);

class CAboutDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kIdIcon = 1000;
    static constexpr UINT kIdEdition = 1001;
    static constexpr UINT kIdNotice = 1002;
    static constexpr UINT kIdWeb = 1003;
    static constexpr UINT kIdGroup = 1004;
    static constexpr UINT kIdPicture = 1005;

    explicit CAboutDlg(QWidget* parent = nullptr);

    QLabel* Edition() const { return m_edition; }
    QLabel* Notice() const { return m_notice; }
    QLabel* Web() const { return m_web; }
    QGroupBox* Group() const { return m_group; }
    const QImage& Picture() const { return m_picture; }
    const QImage& Icon() const { return m_icon; }

private:
    QImage m_picture;
    QImage m_icon;
    QLabel* m_edition = nullptr;
    QLabel* m_notice = nullptr;
    QLabel* m_web = nullptr;
    QGroupBox* m_group = nullptr;
};

// Runs the about box modally.
void ShowAboutBox(QWidget* parent);
