/*
 * Forwards dome input calls to the dome control input it owns, turning a camera into its dome
 * device first.
 */
#include "client/core/AppcDomeInput.h"

#include "client/core/AppcCoreVideo.h"

void CAppcDomeInput::SetActiveDome(CAppcCoreVideoCamera* camera)
{
    CDomeControl* dome = camera ? camera->GetDomeDevice() : nullptr;
    // Without a camera or dome device, null goes out with FALSE and no status is read.
    m_input.SetActiveDome(dome, dome ? (dome->GetStatusBit2() != 0 ? TRUE : FALSE) : FALSE);
}

void CAppcDomeInput::SetVideoRect(const RECT& rect)
{
    m_input.SetVideoRect(&rect);
}

void CAppcDomeInput::Exchange(CStorage& storage)
{
    m_input.Exchange(storage);
}

std::unique_ptr<IDomeControlInput> CreateAppcDomeInput()
{
    return std::make_unique<CAppcDomeInput>();
}
