#include "controls/ResourceText.h"

#include "platform/base/CodePage.h"
#include "platform/ui/ResourceModule.h"

QString LoadResourceQText(UINT id)
{
    const std::u16string text = LoadResourceTextW(id);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QImage LoadResourceIcon(UINT id)
{
    const std::string name = ResourceIdName(id);
    QImage icon = GetResourceModule()->FindIcon(name);
    return icon.isNull() ? GetProgramResources()->FindIcon(name) : icon;
}

QImage LoadResourceBitmap(UINT id)
{
    const std::string name = ResourceIdName(id);
    QImage bitmap = GetResourceModule()->FindBitmap(name);
    return bitmap.isNull() ? GetProgramResources()->FindBitmap(name) : bitmap;
}

QString AnsiToQString(const std::string& ansi)
{
    const std::u16string wide = AnsiToWide(ansi);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string QStringToAnsi(const QString& text)
{
    return WideToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}
