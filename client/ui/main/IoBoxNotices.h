#pragma once
// The input and output boxes hear of every input or output of all the
// connection slots through the states' notices: each notice posts one of the
// box's messages to the box's window, with the slot in wParam and the
// input's or output's number in lParam. Subscribing all slots from the start
// means servers come and go without new subscriptions.

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreInout.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/ConnectionStatus.h"
#include "framework/Notify.h"

#include <string>

// The inputs and outputs of connection slot c; null without the tree or the
// slot.
inline CAppcCoreInout* FindSlotInout(CAppcHolder* holder, int c)
{
    CAppcCoreNetwork* network = holder ? holder->GetAppc()->GetCore()->GetNetwork() : nullptr;
    CAppcCoreConnection* connection = network ? network->GetConnection(c) : nullptr;
    return connection ? connection->GetState()->GetInout() : nullptr;
}

// A button's tip: the kind's text ("In "/"Out "), the 1-based number, the
// name and, on a second line, the server of its connection.
inline std::string IoButtonTip(const std::string& kind, int index, const std::string& name,
                               CAppcCoreConnection* connection)
{
    const std::string server = connection ? connection->GetStatus()->GetServerName() : "";
    return kind + std::to_string(index + 1) + " " + name + "\r\n" + server;
}

// Adds (add) or removes the window's messages on the notices of every input
// or output. count(inout): how many a slot has; notices(inout, j): the
// (notice, message) pairs of number j.
template <class Count, class Notices>
void SubscribeIoNotices(CAppcHolder* holder, HWND window, bool add, Count count, Notices notices)
{
    CAppcCoreNetwork* network = holder ? holder->GetAppc()->GetCore()->GetNetwork() : nullptr;
    if (!network)
        return;
    for (int c = 0; c < network->GetConnectionCount(); ++c) {
        CAppcCoreInout* inout = FindSlotInout(holder, c);
        if (!inout)
            continue;
        for (int j = 0; j < count(*inout); ++j) {
            for (const auto& [notify, message] : notices(*inout, j)) {
                INotifyMessage* list = notify->GetNotifyMessage();
                if (add)
                    list->Add(window, message, static_cast<WPARAM>(c), j);
                else
                    list->Remove(window, message, static_cast<WPARAM>(c), j);
            }
        }
    }
}
