#pragma once
// The small modal dialogs of the e-map editor:
//   CEMapSettDlg      "E-map settings": where the live view is shown, in one
//                     of eight screen layouts (12..19) or floating (-1);
//   CEMapItemSett1Dlg "Item properties": an object's icon on a 3 x 3 grid of
//                     directions;
//   CEMapItemSett2Dlg "E-map properties": a plan's name and background
//                     picture.
// Each edits its target only on OK; Cancel changes nothing.
//
// GUI thread only.

#include "client/emap/ui/EMapCtrl.h"
#include "controls/BaseDialog.h"
#include "controls/CustomButton.h"

#include <QLabel>
#include <QLineEdit>

#include <array>
#include <string>

namespace EMAP {

class CEMapFiles;
class CEMapItemNode;
class CEMapItemObject;
class CEMapWndSettings;
class IEMapLayoutPictures;

// The button (array index 0..8, 8 = floating) that stands for a layout
// value, and the layout value of a button.
int SettingsButtonForLayout(int layout);
int LayoutForSettingsButton(int index);

class CEMapSettDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kTemplate = 767;
    static constexpr std::array<UINT, 9> kButtonIds{5201, 5202, 5203, 5204, 5205, 5206, 5207, 5208, 5200};

    CEMapSettDlg(QWidget* parent, CEMapWndSettings* settings, const IEMapLayoutPictures* pictures);

    CCustomButton* Button(int index) { return m_buttons[static_cast<size_t>(index)]; }
    int GetCheckedIndex() const;
    void accept() override;

private:
    void OnButton(int index);

    CEMapWndSettings* m_pSettings;
    const IEMapLayoutPictures* m_pPictures;
    std::array<CCustomButton*, 9> m_buttons{};
    CCustomButton* m_ok = nullptr;
    CCustomButton* m_cancel = nullptr;
};

class CEMapItemSett1Dlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kTemplate = 157;
    static constexpr std::array<UINT, 9> kButtonIds{1037, 1036, 1038, 1039, 1040, 1041, 1042, 1043, 1044};

    CEMapItemSett1Dlg(QWidget* parent, const CEMapFiles* files, CEMapItemObject* object);

    CCustomBitmapButton* Button(int cell) { return m_buttons[static_cast<size_t>(cell)]; }
    void accept() override;

private:
    void OnButton(int cell);

    CEMapItemObject* m_pObject;
    std::array<QImage, 9> m_images;
    std::array<int, 9> m_types{};
    std::array<CCustomBitmapButton*, 9> m_buttons{};
};

class CEMapItemSett2Dlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kTemplate = 158;
    // Pictures from this size on are too big for the servers' e-map replies.
    static constexpr long long kBigPictureBytes = 500000;

    CEMapItemSett2Dlg(QWidget* parent, const CEMapFiles* files, CEMapItemNode* node);

    QLineEdit* NameEdit() { return m_name; }
    QLabel* PictureText() { return m_picture; }
    CCustomButton* ChangeButton() { return m_change; }
    const std::string& GetChosenPath() const { return m_path; }
    void OnChange();
    void accept() override;

private:
    CEMapItemNode* m_pNode;
    const CEMapFiles* m_pFiles;
    std::string m_path;
    QLineEdit* m_name = nullptr;
    QLabel* m_picture = nullptr;
    CCustomButton* m_change = nullptr;
};

} // namespace EMAP
