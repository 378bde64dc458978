#include "framework/AppImpl.h"

#include "framework/CrashReport.h"
#include "platform/sync/SystemInfo.h"

#include <cstdlib>

namespace {

int ProcessorCount()
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
}

} // namespace

CAppImpl::CAppImpl(IAppLog* sink)
{
    const int processors = ProcessorCount();
    GetAppLog().SetSink(sink);
    m_pScheduler = ComNew<CTaskSchedulerThread>(this, kSchedulerQueueLimit);
    // The pool makes at least one thread whatever the machine reports.
    m_pCpuThreads = ComNew<CTaskThreadPool>(this, processors, kThreadPoolQueueLimit);
}

CAppImpl::~CAppImpl()
{
    GetAppLog().LogVerbose("CAppImpl destructor");
    m_pCpuThreads.Reset();
    m_pScheduler.Reset();
}

void CAppImpl::Init()
{
    m_bInitialised = TRUE;
    GetAppLog().LogVerbose("CAppImpl init");
    GetAppLog().VerifyCall(m_pCpuThreads->Start(), "m_pCpuThreads->Init()",
                           "file: AppImpl, func: CAppImpl::Init, line:48");
    m_pScheduler->Start();
}

void CAppImpl::Exit()
{
    m_bInitialised = FALSE;
    GetAppLog().LogVerbose("CAppImpl exit");
    m_pScheduler->Stop();
    m_pCpuThreads->Stop();
}

void CAppImpl::OnTaskError(const char* text, DWORD /*error*/, BOOL fatal)
{
    CLogWrapper& log = GetAppLog();
    log.LogAlwaysF("task scheduler error !");
    log.LogAlwaysF("%s", text);
    if (!fatal)
        return;
    log.LogAlwaysF("crashing application !");
    // A lost wake-up packet leaves tasks that will never run: the process
    // ends as on an unhandled fault, with the crash report naming the code
    // of a failure it cannot continue from and the caller's address.
    AbortWithCrashReport(kNoncontinuableExceptionCode, reinterpret_cast<ULONG_PTR>(__builtin_return_address(0)));
}
