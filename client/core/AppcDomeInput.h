#pragma once
// The program's dome control input as the gui node sees it: the one
// CDomeControlInput of client/dome behind the gui node's IDomeControlInput.
// The program installs CreateAppcDomeInput as the gui node's factory
// (SetDomeControlInputFactory) before it builds the tree.
//
// GUI thread only, like the gui node.

#include "client/core/DomeControlInput.h"
#include "client/dome/DomeControlInput.h"

#include <memory>

class CAppcDomeInput final : public IDomeControlInput {
public:
    CAppcDomeInput() = default;

    // The camera's dome device, with the device's status bit 2 as the
    // click-to-position flag; null clears the dome.
    void SetActiveDome(CAppcCoreVideoCamera* camera) override;
    void SetVideoRect(const RECT& rect) override;
    void Exchange(CStorage& storage) override;
    CDomeControlInput* GetControlInput() override { return &m_input; }

private:
    CDomeControlInput m_input;
};

std::unique_ptr<IDomeControlInput> CreateAppcDomeInput();
