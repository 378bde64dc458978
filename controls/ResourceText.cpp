/*
 * Fetches texts and images for the widgets by number, turning an image's number into a resource
 * name first.
 */
#include "controls/ResourceText.h"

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
    // A null image means not found, so a module that holds only some of the images is completed by
    // the program's own.
    return icon.isNull() ? GetProgramResources()->FindIcon(name) : icon;
}

QImage LoadResourceBitmap(UINT id)
{
    const std::string name = ResourceIdName(id);
    QImage bitmap = GetResourceModule()->FindBitmap(name);
    return bitmap.isNull() ? GetProgramResources()->FindBitmap(name) : bitmap;
}
