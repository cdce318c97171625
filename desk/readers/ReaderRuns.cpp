#include "ReaderRuns.h"

namespace desk {

namespace {

// Building and unit, each 0 to 99: the second line names the field at fault.
bool checkTarget(const QString& building, const QString& unit, ReaderInputCheck& out)
{
    const std::optional<int> b = ParseUnitNumber(building);
    const std::optional<int> u = ParseUnitNumber(unit);
    if (!b) {
        out.message = kReaderTargetWarning + QStringLiteral("\n栋号“%1”不是0～99的数字。").arg(building);
        return false;
    }
    if (!u) {
        out.message = kReaderTargetWarning + QStringLiteral("\n单元号“%1”不是0～99的数字。").arg(unit);
        return false;
    }
    out.building = *b;
    out.unit = *u;
    return true;
}

CardTestOutcome runTest(
    DownloadRun& run, const ReaderInputCheck& checked, QByteArray payload, DownloadObserver* observer, bool readCard)
{
    const QList<DownloadStep> steps { { kStepTest, checked.building, checked.unit, std::move(payload) } };
    const DownloadReport report = run.run(steps, kCardTestPolicy, observer);
    CardTestOutcome outcome;
    outcome.end = report.end;
    const StepOutcome step = report.steps.value(0);
    outcome.connected = step.result == StepResult::Acknowledged;
    if (outcome.connected && readCard)
        outcome.cardKnown = step.ackResult == 1;
    return outcome;
}

} // namespace

ReaderInputCheck CheckManagementCards(
    const QString& building, const QString& unit, const QString& addCard, const QString& deleteCard)
{
    ReaderInputCheck out;
    if (!checkTarget(building, unit, out))
        return out;
    out.card = CardNumber::parse(addCard.trimmed());
    out.secondCard = CardNumber::parse(deleteCard.trimmed());
    if (!out.card) {
        out.message = kReaderTargetWarning + QStringLiteral("\n增加卡“%1”不是卡号。").arg(addCard);
        return out;
    }
    if (!out.secondCard) {
        out.message = kReaderTargetWarning + QStringLiteral("\n删除卡“%1”不是卡号。").arg(deleteCard);
        return out;
    }
    out.ok = true;
    return out;
}

ReaderInputCheck CheckUnlockTime(const QString& building, const QString& unit, int seconds)
{
    ReaderInputCheck out;
    if (!checkTarget(building, unit, out))
        return out;
    if (seconds < kUnlockTimeMin || seconds > kUnlockTimeMax) {
        out.message = kUnlockTimeWarning
            + QStringLiteral("\n开锁时间 %1 秒超出门口主机能接受的范围，请改为1～255秒。").arg(seconds);
        return out;
    }
    out.seconds = seconds;
    out.ok = true;
    return out;
}

ReaderInputCheck CheckCardTest(const QString& building, const QString& unit, const QString* card)
{
    ReaderInputCheck out;
    const std::optional<int> b = ParseUnitNumber(building);
    if (!b) {
        out.message = kTestBuildingWarning;
        return out;
    }
    const std::optional<int> u = ParseUnitNumber(unit);
    if (!u) {
        out.message = kTestUnitWarning;
        return out;
    }
    out.building = *b;
    out.unit = *u;
    if (card) {
        out.card = CardNumber::parse(card->trimmed());
        if (!out.card) {
            out.message = kTestCardWarning;
            return out;
        }
    }
    out.ok = true;
    return out;
}

QList<DownloadStep> ManagementCardSteps(const ReaderInputCheck& checked)
{
    if (!checked.ok || !checked.card || !checked.secondCard)
        return {};
    return {
        { kStepAddCard, checked.building, checked.unit,
            ManagementCardPayload(kCommandManagementCardAdd, checked.building, checked.unit, *checked.card) },
        { kStepDeleteCard, checked.building, checked.unit,
            ManagementCardPayload(kCommandManagementCardDelete, checked.building, checked.unit, *checked.secondCard) },
    };
}

QList<DownloadStep> UnlockTimeSteps(const ReaderInputCheck& checked)
{
    const QByteArray payload = UnlockTimePayload(checked.building, checked.unit, checked.seconds);
    if (!checked.ok || payload.isEmpty())
        return {};
    return { { kStepUnlockTime, checked.building, checked.unit, payload } };
}

DownloadReport DownloadReaderParameters(DownloadRun& run, const QList<DownloadStep>& steps, DownloadObserver* observer)
{
    return run.run(steps, kReaderParametersPolicy, observer);
}

CardTestOutcome RunConnectionTest(DownloadRun& run, const ReaderInputCheck& checked, DownloadObserver* observer)
{
    return runTest(run, checked, ConnectionTestPayload(checked.building, checked.unit), observer, false);
}

CardTestOutcome RunCardStatusTest(DownloadRun& run, const ReaderInputCheck& checked, DownloadObserver* observer)
{
    if (!checked.card)
        return { RunEnd::Refused, false, std::nullopt };
    return runTest(run, checked, CardStatusTestPayload(checked.building, checked.unit, *checked.card), observer, true);
}

} // namespace desk
