/*
 * Gives tests a client that is already connected when their body starts. SetUp starts the
 * simulated server, builds the client tree, connects one slot and pumps until the input data has
 * arrived; TearDown undoes this in reverse.
 */
#pragma once
// The client tree connected over loopback to a simulated recording server
// with four named alarm inputs, for the alarm pop-up and the alarm list.

#include "client/core/AppcCoreInout.h"
#include "client/core/tests/SimServerRecord.h"
#include "platform/msg/tests/PumpUntil.h"
#include "client/ui/testing/CamDlgTestSupport.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <memory>

class AlarmSimFixture : public CamDlgFixture {
protected:
    static constexpr int kSlot = 2;
    static constexpr const char* kInputNames[] = {"Gate", "Door", "Window", "Fence"};

    void SetUp() override
    {
        CamDlgFixture::SetUp();
        zem::sim::ServerConfig cfg;
        cfg.name = "North";
        cfg.users[kSimOperator] = kSimPassword;
        cfg.stateIntervalMs = 0;
        cfg.audioPacketMs = 0;
        cfg.cameras[0].present = true;
        cfg.cameras[0].name = "Cam 1";
        for (int i = 0; i < 4; ++i) {
            cfg.inputs[i].present = true;
            cfg.inputs[i].name = kInputNames[i];
        }
        m_server = std::make_unique<zem::sim::SimServer>(cfg);
        ASSERT_TRUE(m_server->Start());
        Build();
        Slot(kSlot)->ConnectTo(SimServerRecord(*m_server, "North"));
        // Being connected is not enough: the test would race the input names, so the wait also
        // covers the last of the four.
        ASSERT_TRUE(PumpUntil([&] {
            return Slot(kSlot)->GetStatus()->GetState() == CConnectionStatus::kStateConnected &&
                   Input(3)->GetState()->GetName() == "Fence";
        }));
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, hence the null checks. The client
        // disconnects and goes down before its server stops.
        if (m_holder)
            Slot(kSlot)->Disconnect();
        CamDlgFixture::TearDown();
        if (m_server)
            m_server->Stop();
    }
    CAppcCoreInput* Input(int i) { return Slot(kSlot)->GetState()->GetInout()->GetInput(i); }

    std::unique_ptr<zem::sim::SimServer> m_server;
};
