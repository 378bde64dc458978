#pragma once
// The text numbers of the archive tool. Every visible text of the tool is
// read by number from the current resource module (the language library
// when one is loaded, else the tool's own English table, ArchiveResources).

#include "platform/base/Types.h"

namespace archive_text {
inline constexpr UINT kArchiveSettings = 104;
inline constexpr UINT kShowReport = 106;
inline constexpr UINT kBuildTab = 107;
inline constexpr UINT kClickNext = 108;
inline constexpr UINT kRepairTab = 109;
inline constexpr UINT kNoArchiveFound = 110;
inline constexpr UINT kSelectArchive = 111;
inline constexpr UINT kNext = 3001;
inline constexpr UINT kPrevious = 3002;
inline constexpr UINT kOk = 3003;
inline constexpr UINT kCancel = 3004;
inline constexpr UINT kChecking = 6199;
inline constexpr UINT kBuilding = 6200;
inline constexpr UINT kBuildingFinished = 6201;
inline constexpr UINT kPreallocatingFinished = 6203;
inline constexpr UINT kCheckingFinished = 6204;
inline constexpr UINT kPreallocating = 6205;
inline constexpr UINT kStepAddLocation = 6300;
inline constexpr UINT kStepRemoveLocation = 6301;
inline constexpr UINT kStepResizeLocation = 6302;
inline constexpr UINT kStepCreateIndex = 6303;
inline constexpr UINT kAskRemovePath = 6400;
inline constexpr UINT kAskCancel = 6401;
inline constexpr UINT kAskDataLoss = 6402;
inline constexpr UINT kEstimate = 6500;
inline constexpr UINT kFilesProcessed = 6501;
inline constexpr UINT kArchiveCorrupted = 7000;
inline constexpr UINT kArchiveOk = 7001;
inline constexpr UINT kRepairing = 7002;
inline constexpr UINT kRepairFinished = 7003;
inline constexpr UINT kWizardCaption = 8000;
inline constexpr UINT kChooseOperation = 8100;
inline constexpr UINT kCheckingFreeSpace = 8101;
inline constexpr UINT kChooseType = 8102;
inline constexpr UINT kClickOkToClose = 8103;
inline constexpr UINT kBuildingArchive = 8104;
inline constexpr UINT kRemovable = 8600;
inline constexpr UINT kGbFree = 8601;
} // namespace archive_text

// The tool's own progress codes (position, range start, range end).
inline constexpr LONG kArchiveStepCreateIndex = 100;   // 1, 0, 1
inline constexpr LONG kArchiveStepAddLocation = 101;   // step, 0, steps
inline constexpr LONG kArchiveStepRemoveLocation = 102;
inline constexpr LONG kArchiveStepResizeLocation = 103;

// The answer of a yes/no question that means yes.
inline constexpr int kArchiveAnswerYes = 6;
// The message-box style of the tool's yes/no questions.
inline constexpr UINT kArchiveAskYesNo = 4;

#include <string>
// text with every "XXX" replaced by value.
std::string ReplacePlaceholder(std::string text, const std::string& value);

namespace archive_text {
inline constexpr UINT kTypeQuestion = 9001;
inline constexpr UINT kTypeServer = 9002;
inline constexpr UINT kTypeClient = 9003;
inline constexpr UINT kTypeNone = 9004;
inline constexpr UINT kAddPath = 9010;
inline constexpr UINT kDeletePath = 9011;
inline constexpr UINT kBuildButton = 9012;
inline constexpr UINT kDeleteAfterDays = 9013;
inline constexpr UINT kIndexFolder = 9014;
inline constexpr UINT kColumnPath = 9015;
inline constexpr UINT kColumnSize = 9016;
inline constexpr UINT kRepairButton = 9020;
inline constexpr UINT kRepairIndex = 9021;
inline constexpr UINT kRepairMap = 9022;
inline constexpr UINT kRepairRange = 9023;
inline constexpr UINT kFrom = 9024;
inline constexpr UINT kTo = 9025;
inline constexpr UINT kMoveToSubfolders = 9026;
inline constexpr UINT kMoveToMainFolder = 9027;
inline constexpr UINT kWizardAutomatic = 9030;
inline constexpr UINT kWizardOwnPaths = 9031;
inline constexpr UINT kWizardCreate = 9032;
inline constexpr UINT kWizardExisting = 9033;
inline constexpr UINT kWizardExit = 9034;
inline constexpr UINT kWizardPreallocate = 9035;
inline constexpr UINT kWizardFreeSpaceNeeded = 9036;
inline constexpr UINT kWizardCheckConfiguration = 9037;
inline constexpr UINT kWizardFastAllocation = 9038;
inline constexpr UINT kWizardNoPlace = 9039;
inline constexpr UINT kReport = 9040;
inline constexpr UINT kWizardBuildIntro = 9041;
inline constexpr UINT kWizardWhere = 9042;
inline constexpr UINT kWizardWhat = 9043;
inline constexpr UINT kWizardFinished = 9044;
} // namespace archive_text
