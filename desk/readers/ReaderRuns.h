#pragma once

#include "ReaderCommands.h"

#include "link/DownloadRun.h"

#include <QList>
#include <QString>

#include <optional>

namespace desk {

// The operator's texts checked before anything is sent: the first line of a
// refusal is the station's own text, the second names the field.
inline const QString kReaderTargetWarning = QStringLiteral("请输入正确的栋号和单元好，操作终止");
inline const QString kUnlockTimeWarning = QStringLiteral("开锁时间必须在1～255秒之间，操作终止");
inline const QString kTestBuildingWarning = QStringLiteral("请输入栋号.");
inline const QString kTestUnitWarning = QStringLiteral("请输入单元号.");
inline const QString kTestCardWarning = QStringLiteral("请选择卡号.");

struct [[nodiscard]] ReaderInputCheck {
    bool ok = false;
    QString message; // for the operator when not ok
    int building = 0;
    int unit = 0;
    std::optional<CardNumber> card; // the first card asked for
    std::optional<CardNumber> secondCard; // the management card to delete
    int seconds = 0;
};

// "下传管理卡": building, unit and both cards must be given.
ReaderInputCheck CheckManagementCards(
    const QString& building, const QString& unit, const QString& addCard, const QString& deleteCard);
// "下传开锁时间": building, unit and 1 to 255 seconds.
ReaderInputCheck CheckUnlockTime(const QString& building, const QString& unit, int seconds);
// The card test: building, then unit; the card only for the card status test.
ReaderInputCheck CheckCardTest(const QString& building, const QString& unit, const QString* card);

// The step ids of the reader parameter runs.
enum ReaderStepId { kStepAddCard = 1, kStepDeleteCard = 2, kStepUnlockTime = 3, kStepTest = 4 };

// The add command, then the delete command: both are sent whatever the
// first one's outcome.
QList<DownloadStep> ManagementCardSteps(const ReaderInputCheck& checked);
QList<DownloadStep> UnlockTimeSteps(const ReaderInputCheck& checked);
// Reader parameters go out with three tries of 3 s each. A host that answers
// result 0 has not taken the parameter: that try failed.
DownloadReport DownloadReaderParameters(
    DownloadRun& run, const QList<DownloadStep>& steps, DownloadObserver* observer = nullptr);

// What the card test found.
struct CardTestOutcome {
    RunEnd end = RunEnd::Completed;
    bool connected = false; // the host answered
    std::optional<bool> cardKnown; // the card status test's answer, when connected
};
// One try of 2 s; any answer means the reader is connected, and for the card
// status test the answer's result says whether the reader holds the card.
CardTestOutcome RunConnectionTest(
    DownloadRun& run, const ReaderInputCheck& checked, DownloadObserver* observer = nullptr);
CardTestOutcome RunCardStatusTest(
    DownloadRun& run, const ReaderInputCheck& checked, DownloadObserver* observer = nullptr);

} // namespace desk
