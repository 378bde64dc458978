#pragma once
// The two small interfaces through which an e-map reaches the rest of the
// client: what a click on a map item does (CEMapIfAction) and the state
// centre that feeds the live model (CEMapIfCenter).
//
// A plain CEMapIfAction does nothing: it is the inert sink of a map that must
// not act on clicks (the live map while the editor is open). GUI thread only.

#include "platform/base/Types.h"

namespace EMAP {

class CEMapItemNode;

class CEMapIfAction {
public:
    CEMapIfAction() = default;
    virtual ~CEMapIfAction() = default;
    CEMapIfAction(const CEMapIfAction&) = delete;
    CEMapIfAction& operator=(const CEMapIfAction&) = delete;

    virtual void Start() {}
    virtual void Stop() {}
    // connection 0..63, index 0..31 of the item's category.
    virtual int OnCameraClick(int connection, int index) { return Ignore(connection, index); }
    virtual int OnCameraDoubleClick(int connection, int index) { return Ignore(connection, index); }
    virtual int OnInputClick(int connection, int index) { return Ignore(connection, index); }
    virtual int OnInputDoubleClick(int connection, int index) { return Ignore(connection, index); }
    virtual int OnOutputClick(int connection, int index) { return Ignore(connection, index); }
    virtual int OnOutputDoubleClick(int connection, int index) { return Ignore(connection, index); }
    virtual int OnSoundClick(int connection, int index) { return Ignore(connection, index); }
    virtual int OnSoundDoubleClick(int connection, int index) { return Ignore(connection, index); }
    virtual int OnNodeClick(CEMapItemNode*) { return 0; }
    virtual int OnNodeDoubleClick(CEMapItemNode*) { return 0; }

private:
    static int Ignore(int, int) { return 0; }
};

class CEMapIfCenter {
public:
    CEMapIfCenter() = default;
    virtual ~CEMapIfCenter() = default;
    CEMapIfCenter(const CEMapIfCenter&) = delete;
    CEMapIfCenter& operator=(const CEMapIfCenter&) = delete;

    virtual void Start() = 0;
    virtual void Stop() = 0;
};

} // namespace EMAP
