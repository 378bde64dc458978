#pragma once
// The inputs and outputs node ("inout") of a connection: 32 input nodes
// ("input000".."input031") and 32 output nodes (all named "output", so they
// share one settings path; their numbered text is a separate label).
// Inputs keep their state from the server and their reaction settings per
// settings set; outputs keep their state only.

#include "client/core/AppObject.h"
#include "client/core/InputSettings.h"
#include "client/core/InputState.h"
#include "client/core/OutputState.h"

#include <array>
#include <memory>

class CAppcCoreConnection;

class CAppcCoreInput : public CAppNode {
public:
    CAppcCoreInput(int number, IAppObject* inout, CAppcCoreConnection* connection, CAppEnvironment* environment);
    int GetInputNumber() const { return m_number; }
    CAppcCoreConnection* GetConnection() const { return m_pConnection; }
    CInputState* GetState() { return &m_state; }
    CInputSettings* GetSettings() { return &m_settings; }

    // A set's load only remembers the input's key; the default pass does
    // nothing. The key is the set's path followed by the input's chain key.
    BOOL Load(const WCHAR* path) override;
    BOOL Save(const WCHAR* path) override;
    std::string SettingsKey(const WCHAR* path);

    // After login, for an input the server has: its settings are read from
    // the remembered key, then it asks for its name (video message 5 {2, n}).
    void OnConnected();
    void Reset() { m_state.Reset(); }
    // The operator acknowledged the alarm: control message 32 {u8 n, u32 0}.
    // FALSE when nothing was queued (no connection, slot not connected).
    BOOL ConfirmAlarm();

private:
    int m_number;
    CAppcCoreConnection* m_pConnection;
    CInputState m_state;
    CInputSettings m_settings;
};

class CAppcCoreOutput : public CAppNode {
public:
    CAppcCoreOutput(int number, IAppObject* inout, CAppcCoreConnection* connection, CAppEnvironment* environment);
    int GetOutputNumber() const { return m_number; }
    // "output%03d": the label that tells the outputs apart.
    const std::u16string& GetLabel() const { return m_label; }
    CAppcCoreConnection* GetConnection() const { return m_pConnection; }
    COutputState* GetState() { return &m_state; }

    // After login: an output the server has asks for its name (video
    // message 5 {3, n}).
    void OnConnected();
    void Reset() { m_state.Reset(); }
    // Switches the relay: control message 22 {u8 n, u8 value}. The state
    // follows when the server reports the switch, not here.
    BOOL SetOutput(BYTE value);

private:
    int m_number;
    std::u16string m_label;
    CAppcCoreConnection* m_pConnection;
    COutputState m_state;
};

class CAppcCoreInout : public CAppNode {
public:
    static constexpr int kInputCount = 32;
    static constexpr int kOutputCount = 32;

    CAppcCoreInout(IAppObject* state, CAppcCoreConnection* connection, CAppEnvironment* environment);
    static constexpr LONG kVideoRequestNames = 5;
    static constexpr LONG kControlSetOutput = 22;
    static constexpr LONG kControlConfirmAlarm = 32;
    ~CAppcCoreInout() override;

    int GetInputCount() const { return kInputCount; }
    int GetOutputCount() const { return kOutputCount; }
    // Null for an index outside 0..31.
    CAppcCoreInput* GetInput(int index);
    CAppcCoreOutput* GetOutput(int index);

    // After login: video message 5 {4, 0}, then every input's and every
    // output's OnConnected.
    void OnConnected();
    void Reset();
    // Bit i of a mask belongs to input or output i.
    void SetInputAvailableMask(DWORD mask);
    void SetOutputAvailableMask(DWORD mask);
    void SetInputActiveMask(DWORD mask);
    void SetOutputStateMask(DWORD mask);

private:
    std::array<std::unique_ptr<CAppcCoreInput>, kInputCount> m_inputs;
    std::array<std::unique_ptr<CAppcCoreOutput>, kOutputCount> m_outputs;
    CAppcCoreConnection* m_pConnection;
};
