#include "client/ui/main/ZEMCTools.h"

#include "client/ui/main/FurnitureResources.h"
#include "controls/CustomButton.h"

const std::array<CZEMCTools::Tool, CZEMCTools::kButtonCount> CZEMCTools::kTools = {{
    {1000, IDI_TOOL_RECORD, furniture_text::kRecording},
    {1057, IDI_TOOL_CONNECTION, furniture_text::kConnection},
    {1027, IDI_TOOL_ADDRESS_BOOK, furniture_text::kAddressBook},
    {1002, IDI_TOOL_ARCHIVES, furniture_text::kArchives},
    {11000, IDI_TOOL_DOME, furniture_text::kDomePanel},
    {11002, IDI_TOOL_PHOTOS, furniture_text::kBrowsePhotos},
    {11001, IDI_TOOL_EMAP, furniture_text::kEMap},
    {11003, IDI_TOOL_ALARM_LIST, furniture_text::kInputAlarmList},
}};

CZEMCTools::~CZEMCTools()
{
    // The buttons are the parent's children; those still there go with the
    // box, so that no button is left without its box.
    for (QPointer<CCustomButton>& button : m_buttons)
        delete button.data();
}

void CZEMCTools::Init(QWidget* parent, CommandFunction command)
{
    if (m_buttons[0])
        return;
    m_command = std::move(command);
    SetOrigin(kOriginX, kOriginY);
    SetSpacing(kSpacing);
    for (int i = 0; i < kButtonCount; ++i) {
        auto* button = new CCustomButton(parent);
        button->CreateButton(parent, kTools[i].id);
        button->SetIcon(0, kTools[i].icon, TRUE);
        button->SetBackgroundColor(kBackground);
        const UINT id = kTools[i].id;
        QObject::connect(button, &QPushButton::clicked, button, [this, id] {
            if (m_command)
                m_command(id);
        });
        m_buttons[i] = button;
        Add(button);
    }
    Show(FALSE);
    SetTooltips();
    // One button per row: a column.
    SetArrangement(kRows, 1);
}

void CZEMCTools::SetTooltips()
{
    for (int i = 0; i < kButtonCount; ++i)
        if (m_buttons[i])
            m_buttons[i]->SetTooltipTextById(kTools[i].tooltip);
}

void CZEMCTools::ShowRecording(BOOL recording, BOOL blink)
{
    CCustomButton* button = m_buttons[0];
    if (!button)
        return;
    const UINT icon = !recording ? IDI_TOOL_RECORD : (blink ? IDI_TOOL_RECORD_BLINK : IDI_TOOL_RECORD_ON);
    button->SetCheck(recording);
    button->SetIcon(0, icon, TRUE);
}

CCustomButton* CZEMCTools::GetButton(int index) const
{
    return index >= 0 && index < kButtonCount ? m_buttons[static_cast<size_t>(index)].data() : nullptr;
}

CCustomButton* CZEMCTools::FindButton(UINT id) const
{
    for (int i = 0; i < kButtonCount; ++i)
        if (kTools[i].id == id)
            return m_buttons[i].data();
    return nullptr;
}
