#pragma once
// The operations of the GUI module's interfaces, as the client calls them.
// The module set (ModuleManager.h) finds each interface by its id; a module
// returns the interface from IDllBase::GetInterface, not counted: it lives
// as long as the module's library. Every operation runs on the GUI thread
// (the module may open modal windows).
//
// Texts are narrow texts in the program's code page unless a parameter says
// WCHAR. Pictures cross the library boundary as caller-owned BGRA images:
// the caller hands a CModuleImage with a buffer; the module writes the size
// it needs and fills the buffer only when it is large enough.

#include "framework/ComBase.h"
#include "framework/ModuleManager.h"
#include "platform/base/Types.h"

struct IDisplayPattern;

// A top-down 32-bit BGRA picture in a buffer of the caller.
struct CModuleImage {
    LONG width = 0;      // written by the module
    LONG height = 0;     // written by the module
    BYTE* pixels = nullptr;
    LONG capacity = 0;   // bytes at pixels; width * height * 4 are needed
};

// IID_IMessageBoxModule: a message box in the modules' style. type and the
// answer are the system's MB_ and ID values.
// The archive tool asks its yes/no questions with ShowMessage as well.
struct IMessageBoxModule : IUnknown {
    virtual int ShowMessage(HWND owner, const char* text, const char* caption, UINT type) = 0;
    // The archive tool's report message: the text with OK and a check box
    // (checkText); *checked tells whether the operator ticked it. The two
    // last values are 0. Answers the button (IDOK).
    virtual int ReportMessage(const char* text, const char* caption, const char* checkText, BOOL* checked,
                              LONG reserved1, LONG reserved2)
    {
        (void)text, (void)caption, (void)checkText, (void)reserved1, (void)reserved2;
        if (checked)
            *checked = FALSE;
        return 0;
    }
    // A message with OK over the owner.
    virtual void Message(const char* text, HWND owner) { (void)text, (void)owner; }
};

// IID_ILoginModule: asks for a user name and a password. The buffers hold
// capacity bytes with their zero; TRUE when the operator confirmed.
struct ILoginModule : IUnknown {
    virtual BOOL AskLogin(HWND owner, const char* title, char* user, LONG userCapacity, char* password,
                          LONG passwordCapacity) = 0;
    // The archive tool's login of the operator (the values after the
    // password are 1, 0, 0); non-zero when granted. The module may ask for
    // what is missing.
    virtual BOOL Login(const char* user, const char* password, LONG flags, LONG reserved1, LONG reserved2)
    {
        (void)user, (void)password, (void)flags, (void)reserved1, (void)reserved2;
        return FALSE;
    }
};

// IID_IModuleInterface8: the module set's description, which the client
// requires at start.
struct IModuleInterface8 : IUnknown {
    virtual DWORD GetModuleVersion() = 0;
    virtual const WCHAR* GetModuleTitle() = 0;
};

// IID_IModuleInterface9: the layout and I/O button pictures.
struct ILayoutPictures : IUnknown {
    virtual LONG GetPictureCount() = 0;
    // Picture index (or -1 for a picture of the pattern), the pattern (or
    // null), style 0 buttons or 1 menus, selected flag. FALSE when there is
    // no such picture or the buffer is too small (the size is written).
    virtual BOOL GetPicture(LONG index, IDisplayPattern* pattern, LONG style, BOOL selected, CModuleImage* out) = 0;
    // Group 0 inputs or 1 outputs, kind (2), button index, state.
    virtual BOOL GetButtonPicture(LONG group, LONG kind, LONG button, LONG state, CModuleImage* out) = 0;
};

// IID_IRegionalModule: the regional values the module shows texts in, and
// the settings wizard (its fourth operation).
struct IRegionalModule : IUnknown {
    virtual void SetLanguage(LONG index) = 0;
    virtual void SetDateFormat(LONG code) = 0;
    virtual void SetTimeFormat(LONG code) = 0;
    // language, time and date by reference; format: a buffer of 128 WCHARs
    // with the current display format, edited in place; product: the
    // program's tag (L"zemc"). The answer is the wizard's own result.
    virtual LONG RunWizard(LONG* language, LONG* time, LONG* date, WCHAR* format, const WCHAR* product,
                           LONG reserved) = 0;
    // The archive tool's form of the wizard, without the display format:
    // language, time and date by reference; product L"zemx_archive".
    virtual LONG Wizard(LONG* language, LONG* time, LONG* date, const WCHAR* product, LONG reserved)
    {
        (void)language, (void)time, (void)date, (void)product, (void)reserved;
        return 0;
    }
};
inline constexpr int kRegionalFormatChars = 128;

// IID_IModuleInterface11: what the main window tells the module, and the
// module's prompt to the operator.
struct IMainWindowModule : IUnknown {
    // 1 shown, 0 hidden.
    virtual void SetShownState(LONG shown) = 0;
    // A question with Yes and No; TRUE for Yes.
    virtual BOOL PromptUser(HWND owner, const char* text) = 0;
};

// The number entry: asks the operator for a number (a layout, a camera).
inline constexpr IID IID_INumberEntry = GuidLiteral("f932bf15-f09a-4c55-ad6e-46a9c1122b46");
struct INumberEntry : IUnknown {
    // kind: what is asked (2 a layout number); TRUE and the number when the
    // operator confirmed one.
    virtual BOOL AskNumber(HWND owner, LONG kind, LONG* number) = 0;
};

// The GUI module's script, for tests and unattended runs: queued answers
// replace the windows. kind: "messagebox" (the ID value), "login"
// ("user\npassword", or "cancel"), "wizard" ("language=1;time=1;date=2;
// format=16x9", any subset), "prompt" ("1" Yes, "0" No), "number" (the
// number, or "cancel"), and for the archive tool "report" ("1" the box
// ticked, "0" not), "message" (any text: no window) and "archive-login"
// ("1" granted, "0" refused). Each call the module answers is logged as a
// line "kind arguments".
inline constexpr IID IID_IGuiModuleScript = GuidLiteral("8d3f0a6e-51c2-4b7e-9a14-6e2c7b90f1d5");
struct IGuiModuleScript : IUnknown {
    virtual void QueueAnswer(const char* kind, const char* answer) = 0;
    // The log's lines joined by "\n", zero-terminated; the length needed.
    virtual LONG GetCallLog(char* out, LONG capacity) = 0;
    // Drops the queued answers and the log.
    virtual void Reset() = 0;
};
