#pragma once
// SDL's virtual joysticks for the joystick tests: a joystick with the given
// axes and buttons appears in SDL's list while the object lives; the test
// moves its axes and presses its buttons, and the next read sees them.
// Tests run where no real joystick is plugged in; a machine with one skips
// them (IsListEmpty), since the virtual one would not be first in the list.

#include <SDL.h>

#include <string>

class CVirtualJoystick {
public:
    // Starts SDL's joystick subsystem for the caller's scope.
    struct Subsystem {
        Subsystem() { ok = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0; }
        ~Subsystem()
        {
            if (ok)
                SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        }
        bool ok = false;
    };
    static bool IsListEmpty()
    {
        SDL_JoystickUpdate();
        return SDL_NumJoysticks() == 0;
    }

    CVirtualJoystick(int axes, int buttons, const char* name = "Virtual dome stick")
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.vendor_id = 0x1234;
        desc.product_id = 0x5678;
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index >= 0) {
            m_instance = SDL_JoystickGetDeviceInstanceID(index);
            m_handle = SDL_JoystickOpen(index);
        }
    }
    ~CVirtualJoystick() { Detach(); }
    CVirtualJoystick(const CVirtualJoystick&) = delete;
    CVirtualJoystick& operator=(const CVirtualJoystick&) = delete;

    bool IsAttached() const { return m_handle != nullptr; }
    void SetAxis(int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(m_handle, axis, value); }
    void SetButton(int button, bool down) { SDL_JoystickSetVirtualButton(m_handle, button, down ? 1 : 0); }
    // The joystick leaves SDL's list, as when it is unplugged.
    void Detach()
    {
        if (!m_handle)
            return;
        SDL_JoystickClose(m_handle);
        m_handle = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == m_instance) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
    }

private:
    SDL_Joystick* m_handle = nullptr;
    SDL_JoystickID m_instance = -1;
};
