// Feeds arbitrary bytes to the readers of the tagged binary stream: a byte
// buffer's and an argument list's Load, and each typed reader in a sequence
// chosen by the input itself. Analytics events and stored values reach these
// readers from servers and files, so no input may crash them or make them
// read or write out of bounds.

#include "framework/Args.h"
#include "framework/Buffer.h"
#include "framework/StringW.h"

#include <cstddef>
#include <cstdint>

namespace {

void FillFrom(CBuffer& b, const uint8_t* data, size_t size)
{
    if (size > 0)
        b.WriteRaw(data, static_cast<LONG>(size));
    b.Rewind();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    {
        CBuffer stream;
        FillFrom(stream, data, size);
        CBuffer loaded;
        loaded.Load(&stream);
    }
    {
        CBuffer stream;
        FillFrom(stream, data, size);
        CArgs args;
        if (args.Load(&stream)) {
            // What loaded must save and load back to an equal list.
            CBuffer again;
            if (args.Save(&again)) {
                again.Rewind();
                CArgs reloaded;
                if (!reloaded.Load(&again) || !reloaded.IsEqual(&args))
                    __builtin_trap();
            }
            CArgs strings;
            args.CopyToAsStrings(&strings);
        }
    }
    if (size > 0) {
        // The first byte picks the readers for the rest, two bits each.
        CBuffer stream;
        FillFrom(stream, data + 1, size - 1);
        BYTE plan = data[0];
        for (int step = 0; step < 16; ++step, plan = static_cast<BYTE>((plan >> 2) | (plan << 6))) {
            BOOL ok = FALSE;
            switch (plan & 3) {
            case 0: {
                LONG v = 0;
                LONGLONG w = 0;
                ok = stream.ReadInt32(&v) || stream.ReadInt64(&w);
                break;
            }
            case 1: {
                GUID g{};
                ok = stream.ReadGuid(&g);
                break;
            }
            case 2: {
                BYTE small[7];
                ok = stream.ReadBytes(small, sizeof small);
                break;
            }
            default: {
                CImplStringW<16> s;
                ok = stream.ReadString(&s);
                break;
            }
            }
            if (!ok && stream.GetPosition() >= stream.GetSize())
                break;
        }
    }
    return 0;
}
