#pragma once
// A small archive of the real archive module in a test's folder: an index
// and two locations of 32 and 16 MB, and the services of a run that answers
// yes and keeps the title line.

#include "TestEnv.h"
#include "archive/core/ArchiveOperations.h"
#include "archive/core/ArchiveTexts.h"
#include "modules/arch/ArchiveObjects.h"
#include "platform/base/CodePage.h"

#include <string>

namespace archtest {

inline void PlanSmallArchive(CArchiveWorkspace& ws, const TempFolder& folder)
{
    ws.Config().SetIndexFolder(folder.Path("index"));
    ws.Config().SetRetentionDays(3);
    ws.Config().AddLocation(folder.Path("loc/one"), 32);
    ws.Config().AddLocation(folder.Path("loc/two"), 16);
}

inline ArchiveRunServices YesRunServices(IAppLog* log, IProgressCallback* callback, std::string& title)
{
    ArchiveRunServices services;
    services.log = log;
    services.callback = callback;
    services.errorText = [](LONG code) { return WideToUtf8(zarch::GetErrorTexts().GetText(0, code)); };
    services.setTitle = [&title](const std::string& t) { title = t; };
    services.ask = [](const std::string&) { return kArchiveAnswerYes; };
    return services;
}

} // namespace archtest
