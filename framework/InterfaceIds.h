/*
 * Defines compile-time constants that identify interfaces, each built by GuidLiteral from its text
 * form. Being constexpr, they need no start-up code and can be used by static objects regardless
 * of initialization order. Being inline, each is one object across the program even though many
 * sources may include the header. An id stands for an exact contract, so an interface whose
 * methods change incompatibly needs a new id beside the old one, not a new value under the old
 * name.
 */
#pragma once
// The interface ids of the framework and of the program's own objects. The
// outside module libraries are built against the same ids, so these values
// are fixed, never to be regenerated. The ids that only outside modules
// answer are kept with the module loader.

#include "framework/Uuid.h"

// This and the next two are the values COM itself defines. By COM's rules, asking one object for
// IUnknown gives the same pointer every time, which is how two pointers are tested for being the
// same object.
inline constexpr IID IID_IUnknown = GuidLiteral("00000000-0000-0000-c000-000000000046");
// Differs from IID_IUnknown only in the first group, 0000000c against 00000000, so a comparison
// has to cover the whole value and not just its tail.
inline constexpr IID IID_IStream = GuidLiteral("0000000c-0000-0000-c000-000000000046");
// In COM, IStream derives from ISequentialStream, so an object offering IStream is expected to
// answer this id as well.
inline constexpr IID IID_ISequentialStream = GuidLiteral("0c733a30-2a1c-11ce-ade5-00aa0044773d");
// From here on the values have the form of random (version 4) UUIDs: the third group starts with 4
// and the fourth with 8, 9, a or b. Neighbours are unrelated, so a new id is generated, never
// counted up from the one above.
inline constexpr IID IID_IGuid = GuidLiteral("1097a4ff-90ec-4996-ab17-fa3873dbfd4b");
inline constexpr IID IID_ISerializable = GuidLiteral("0f393774-fd6b-44f5-b5ea-a24abd7b9b8d");
inline constexpr IID IID_IBuffer = GuidLiteral("86c391e5-0377-4c76-b982-4ecca7a607ed");
inline constexpr IID IID_IStreamR = GuidLiteral("1c5c0470-29a6-4389-977f-f102c049de73");
inline constexpr IID IID_IStreamW = GuidLiteral("dc2c4d75-def9-4932-b84f-d5a11ec98c93");
inline constexpr IID IID_IArgs = GuidLiteral("5f851341-c039-4d51-b910-c61f88f06dcd");
inline constexpr IID IID_IStringW = GuidLiteral("4decf3f0-6fac-49d7-b51c-6d678165e058");
inline constexpr IID IID_IStringList = GuidLiteral("68bf8196-1afb-4b3d-a5bc-b9d11accaf95");
inline constexpr IID IID_IAppCmdLine = GuidLiteral("b84111d4-abef-492f-82ac-55ca5a7b387b");
inline constexpr IID IID_IDllManager = GuidLiteral("9136ce4c-f33e-485d-b5d8-da5a17adec27");
// Similar names do not make ids match: this value has nothing in common with IID_IDllManager, and
// an object that serves callers of both has to answer each one separately. The same goes for the
// other Ex ids.
inline constexpr IID IID_IDllManagerEx = GuidLiteral("0a47ba81-0ae8-49ad-b7b0-5b255ef59ea3");
inline constexpr IID IID_IAppLog = GuidLiteral("439aec4c-deeb-4075-9438-cf3f972a6a63");
inline constexpr IID IID_INotify = GuidLiteral("fa3709a5-3471-4de6-8eef-e22fc59a5058");
inline constexpr IID IID_INotifyCallback = GuidLiteral("c2d844e4-f6d5-4e81-a1fc-2cde1fc67c77");
inline constexpr IID IID_INotifyCallbackEx = GuidLiteral("a3304aa0-78e1-41a4-a1d4-cef38a086447");
inline constexpr IID IID_INotifyMessage = GuidLiteral("98c57349-e569-436c-918e-e7a0c5bb7404");
inline constexpr IID IID_ICallback = GuidLiteral("75f37ee6-ae00-4d01-98f2-9f85a9368b56");
inline constexpr IID IID_ITaskQueue = GuidLiteral("9fdf1d7f-9dfd-4eec-8d8e-e14db2684608");
inline constexpr IID IID_ITaskScheduler = GuidLiteral("88aeae01-b21d-4cb2-af32-6087d11cb231");
inline constexpr IID IID_IStorageRead = GuidLiteral("686629ae-0c61-4096-88aa-fbcab8b65bdd");
inline constexpr IID IID_IStorageWrite = GuidLiteral("2fd01574-fced-4bb9-a139-adf932282437");
inline constexpr IID IID_IXmlNode = GuidLiteral("15cc76c2-2e35-44a4-b50b-9e299bb3eb47");
inline constexpr IID IID_IXmlDetach = GuidLiteral("5879376b-efc6-4ed9-8cb5-98f7880a1931");
inline constexpr IID IID_IXmlStorage = GuidLiteral("5eba1dcd-f897-47bc-9fca-92562514282e");
inline constexpr IID IID_IAppObject = GuidLiteral("93841a13-0550-47fc-ae87-13ab9279e3e4");
inline constexpr IID IID_IApp = GuidLiteral("fde4a0cb-5169-4336-8413-7363b015d514");
inline constexpr IID IID_IAnalyticsEvent = GuidLiteral("0020911a-656b-42da-b345-13f9ad9cba3d");
inline constexpr IID IID_IGenericEvent = GuidLiteral("3f1bf61c-0a96-4fd6-8d03-96370e49e589");
inline constexpr IID IID_IProgressCallback = GuidLiteral("6f150dab-3cd4-4d70-b60c-196404007cc6");
inline constexpr IID IID_ICallbackEx = GuidLiteral("721eade3-93dd-4121-ac1d-9cfac20c6b15");
inline constexpr IID IID_IDomeDevice = GuidLiteral("376613a5-2d00-4129-8a19-b8dc3023448c");
inline constexpr IID IID_ICameraBuffer = GuidLiteral("e1655bba-9b16-4150-98bb-86a63723b295");
inline constexpr IID IID_IDisplayFactory = GuidLiteral("5d81da65-b976-431d-83b1-0a36619e4c7d");
inline constexpr IID IID_IDisplayPattern = GuidLiteral("99759ecc-0124-4abe-9ebe-ae95394d9fb6");
inline constexpr IID IID_IDisplayVideo = GuidLiteral("0dfcf763-03a4-4656-a1bd-1e58916734e5");
inline constexpr IID IID_IFrame = GuidLiteral("4138c085-b3da-4b5a-b037-71275d3ce26d");
// The planes and the metadata of a frame answer one id between them.
inline constexpr IID IID_IFrameRaw = GuidLiteral("a504cf0d-3fab-40ae-96fb-038effe8028f");
// Because the two are equal, comparing ids cannot tell them apart: in a chain that tests one and
// then the other, the second branch is never reached.
inline constexpr IID IID_IFrameMeta = IID_IFrameRaw;
inline constexpr IID IID_IFrameAllocator = GuidLiteral("c494bc85-95f4-4017-846b-fcb7a4a03e08");
inline constexpr IID IID_IFrameQueueEx = GuidLiteral("01025f9d-3f0e-4557-b1ef-c36c4669b717");
