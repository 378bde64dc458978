/*
 * Fits one picture onto one page and hands it to the print service. Picture checks and the choice
 * of a printer come before StartDoc, so a refused picture or a cancelled dialog starts no job. A
 * started job is then finished by End, or by Abort when the scaled picture would have no area.
 */
#include "client/display/Photo.h"

#include "platform/ui/DrawContext.h"
#include "platform/ui/UiServices.h"

#include <algorithm>

void GetPrinterNames(std::vector<std::string>& names)
{
    names.clear();
    if (IPrintService* printing = GetUiServices().printing)
        names = printing->Printers();
}

bool PrintPhoto(const std::string& docName, int scalePercent, const BITMAPINFOHEADER& header, const BYTE* bits,
                const std::string& printer, int orientation)
{
    // The page geometry divides by the picture's size.
    const LONG width = header.biWidth;
    // A negative height marks a top-down bitmap; the geometry needs only its size.
    const LONG height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    if (!bits || width <= 0 || height <= 0 || header.biBitCount != 24)
        return false;
    const UiServices& services = GetUiServices();
    if (!services.printing)
        return false;

    std::string target = printer;
    if (target.empty()) {
        if (!services.dialogs)
            return false;
        const std::optional<std::string> chosen = services.dialogs->ChoosePrinter(nullptr, std::string());
        if (!chosen || chosen->empty())
            return false;
        target = *chosen;
    }
    std::unique_ptr<IPrintJob> job = services.printing->StartDoc(target, docName, orientation == kPrintLandscape);
    if (!job)
        return false;

    const SIZE page = job->PageSize();
    // f is a whole percentage of the picture's size, rounded down so that 100 percent never
    // exceeds the page. A 1920 x 1080 picture on a 5000 x 7000 page gives min(260, 648) = 260, so
    // 4992 x 2808 at (4, 2096).
    const LONGLONG f = std::min(static_cast<LONGLONG>(page.cx) * scalePercent / width,
                                static_cast<LONGLONG>(page.cy) * scalePercent / height);
    const LONGLONG outWidth = f * width / 100;
    const LONGLONG outHeight = f * height / 100;
    if (outWidth <= 0 || outHeight <= 0) {
        job->Abort();
        return false;
    }
    const int left = static_cast<int>((page.cx - outWidth) / 2);
    const int top = static_cast<int>((page.cy - outHeight) / 2);
    CDrawContext& dc = job->Context();
    const int oldMode = dc.SetStretchBltMode(COLORONCOLOR);
    dc.StretchDIBits(RECT{left, top, left + static_cast<int>(outWidth), top + static_cast<int>(outHeight)},
                     RECT{0, 0, width, height}, &header, bits);
    dc.SetStretchBltMode(oldMode);
    return job->End();
}
