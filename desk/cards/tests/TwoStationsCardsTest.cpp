#include "cards/CardCsv.h"
#include "cards/CardDoorState.h"
#include "cards/CardDownload.h"
#include "cards/CardRegister.h"
#include "data/RowCondition.h"

#include "testkit/LoopbackCut.h"
#include "testkit/ScopedSeams.h"
#include "testkit/ScriptedPrompt.h"
#include "testkit/TwoStations.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

// The card register and the download marks with two stations on one
// database, on both engines.
namespace desk::test {
namespace {

using dialect::SqlEngine;

const QString kCard = QStringLiteral("0000012345");

CardEntry entryOf(const CardRow& row)
{
    CardEntry e;
    e.DongHao = QString::number(row.DongHao);
    e.DanYuanHao = QString::number(row.DanYuanHao);
    e.FangHao = QString::number(row.FangHao);
    e.CardID = row.CardID;
    e.XinMing = row.XinMing;
    e.DianHua = row.DianHua;
    e.BeiZhu = row.BeiZhu;
    e.ExpDate = row.ExpDate;
    return e;
}

class TwoStationsCards : public ::testing::TestWithParam<SqlEngine> {
protected:
    void SetUp() override { DESK_OPEN_TWO_STATIONS(m_two, GetParam()); }

    TDataModule1& a() { return m_two.first(); }
    TDataModule1& b() { return m_two.second(); }

    // A card stored with nulls where the old program left them.
    int seedCard()
    {
        EXPECT_TRUE(a().Exec(QStringLiteral("insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing, "
                                            "GuanXi, DianHua, BeiZhu, ExpDate) values (1, 2, 301, :c, '李', null, "
                                            "null, '', null)"),
            { { QStringLiteral("c"), kCard } }));
        const SqlRows r = a().Query(QStringLiteral("select idx from ZhuHuCard"));
        return r.value(0, QStringLiteral("idx")).toInt();
    }
    void addDoor(int building, int unit, bool delFlag)
    {
        ASSERT_TRUE(a().Exec(QStringLiteral("insert into CardidNDoor (CardID, DongHao, DanYuanHao, DelFlag, "
                                            "DownloadFlag) values (:c, :b, :u, :d, 0)"),
            { { QStringLiteral("c"), kCard }, { QStringLiteral("b"), building }, { QStringLiteral("u"), unit },
                { QStringLiteral("d"), delFlag ? 1 : 0 } }));
    }
    QList<bool> marks(TDataModule1& db)
    {
        QList<bool> out;
        for (const CardDoorRow& r : LoadCardDoors(db, kCard).rows)
            out.append(r.downloadFlag);
        return out;
    }

    ScriptedPrompt m_prompt;
    ScopedPrompt m_install { m_prompt };
    TwoStations m_two;
};

struct CardRace {
    const char* name;
    bool firstDeletes;
    bool secondDeletes;
};

TEST_P(TwoStationsCards, CardEditedOnBothGivesTheSecondTheMessage)
{
    const CardRace races[] = {
        { "EditAfterEdit", false, false },
        { "DeleteAfterEdit", false, true },
        { "EditAfterDelete", true, false },
    };
    for (const CardRace& race : races) {
        SCOPED_TRACE(race.name);
        ASSERT_TRUE(a().Exec(QStringLiteral("delete from ZhuHuCard"), {}));
        const int idx = seedCard();
        const std::optional<CardRow> seenByFirst = CardRowByIdx(a(), idx);
        const std::optional<CardRow> seenBySecond = CardRowByIdx(b(), idx);
        ASSERT_TRUE(seenByFirst && seenBySecond);

        CardEntry firsts = entryOf(*seenByFirst);
        firsts.XinMing = QStringLiteral("李一");
        const CardRegisterResult done
            = race.firstDeletes ? DeleteCard(a(), idx, &*seenByFirst) : EditCard(a(), idx, firsts, &*seenByFirst);
        ASSERT_TRUE(done.ok) << done.message.toStdString();

        CardEntry seconds = entryOf(*seenBySecond);
        seconds.XinMing = QStringLiteral("李二");
        const CardRegisterResult refused
            = race.secondDeletes ? DeleteCard(b(), idx, &*seenBySecond) : EditCard(b(), idx, seconds, &*seenBySecond);
        EXPECT_FALSE(refused.ok);
        EXPECT_TRUE(refused.changedElsewhere);
        EXPECT_EQ(refused.message, kRecordChangedText);
        const std::optional<CardRow> now = CardRowByIdx(b(), idx);
        if (race.firstDeletes) {
            EXPECT_FALSE(now);
        } else {
            ASSERT_TRUE(now);
            EXPECT_EQ(now->XinMing, QStringLiteral("李一"));
            // With the row read again, the second operator's edit goes in.
            EXPECT_TRUE(EditCard(b(), idx, seconds, &*now).ok);
            EXPECT_EQ(CardRowByIdx(a(), idx)->XinMing, QStringLiteral("李二"));
        }
    }
    EXPECT_TRUE(m_prompt.shown().isEmpty()) << m_prompt.texts().join(u'\n').toStdString();
}

TEST_P(TwoStationsCards, CardAddedOnTheOtherStationIsRegisteredAlready)
{
    CardEntry e;
    e.DongHao = QStringLiteral("1");
    e.DanYuanHao = QStringLiteral("2");
    e.FangHao = QStringLiteral("301");
    e.CardID = kCard;
    ASSERT_TRUE(AddCard(a(), e).ok);
    const CardRegisterResult r = AddCard(b(), e, true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, kCardTakenText);
    EXPECT_EQ(b().Query(QStringLiteral("select idx from ZhuHuCard")).size(), 1);
    EXPECT_TRUE(b().Query(QStringLiteral("select Idx from ZhuHuXinXi")).isEmpty()) << "nothing of the refused add";
    EXPECT_TRUE(m_prompt.shown().isEmpty()) << m_prompt.texts().join(u'\n').toStdString();
}

// Both stations add the same card at the same moment: the second waits for
// the first's step and then finds the card registered. The second station
// runs on a thread of its own, as it would on its own machine.
TEST_P(TwoStationsCards, SameCardAddedAtOnceIsStoredOnce)
{
    CardEntry e;
    e.DongHao = QStringLiteral("1");
    e.DanYuanHao = QStringLiteral("2");
    e.FangHao = QStringLiteral("301");
    e.CardID = kCard;
    CardRegisterResult second;
    std::thread other;
    const bool committed = WithTableLocked(a(), QStringLiteral("ZhuHuCard"), [&] {
        // The first station holds the step; the other one starts its add now.
        other = std::thread([&] { second = AddCard(b(), e); });
        return AddCard(a(), e).ok;
    });
    other.join();
    EXPECT_TRUE(committed);
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.message, kCardTakenText);
    EXPECT_EQ(a().Query(QStringLiteral("select idx from ZhuHuCard")).size(), 1);
}

// A mark is set only on the row as it was sent: a row the other station
// withdrew or restored while the run waited stays to download.
TEST_P(TwoStationsCards, MarkOnlyOnTheRowAsItWasSent)
{
    seedCard();
    addDoor(1, 2, false);
    addDoor(1, 3, false);
    addDoor(1, 4, true);
    const CardSteps steps = BuildCardSteps(
        *CardNumber::parse(kCard), LoadCardDoors(a(), kCard).rows.mid(0, 2), LoadCardDoors(a(), kCard).rows.mid(2));
    // Meanwhile on the other station: 1-3 withdrawn, 1-4 restored.
    ASSERT_TRUE(SetCardDoorState(b(), kCard, 1, 3, true));
    ASSERT_TRUE(SetCardDoorState(b(), kCard, 1, 4, false));
    DownloadReport report;
    report.acknowledgedIds = { 0, 1, 2 };
    EXPECT_TRUE(ApplyDownloadReport(a(), steps, report));
    EXPECT_EQ(marks(b()), (QList<bool> { true, false, false }));
}

// The server stops while the host acknowledges: none of the run's marks is
// stored, the operator is told once, and the rows are still to download
// once the server is back. Marks committed before the stop stay.
class TwoStationsOnServer : public TwoStationsCards { };

TEST_P(TwoStationsOnServer, ServerStoppedMidDownloadLeavesNoMarkSet)
{
    testkit::LoopbackCut relay(m_two.serverOptions().port);
    ASSERT_TRUE(m_two.reopenFirstThrough(relay.port()));
    seedCard();
    addDoor(1, 2, false);
    addDoor(1, 3, true);
    const QList<CardDoorRow> rows = LoadCardDoors(a(), kCard).rows;
    const CardSteps steps = BuildCardSteps(*CardNumber::parse(kCard), { rows[0] }, { rows[1] });
    DownloadReport adds;
    adds.acknowledgedIds = { 0 };
    ASSERT_TRUE(ApplyDownloadReport(a(), steps, adds));

    relay.cut();
    DownloadReport deletes;
    deletes.acknowledgedIds = { 1 };
    EXPECT_FALSE(ApplyDownloadReport(a(), steps, deletes));
    EXPECT_EQ(m_prompt.texts(), QStringList { kMarksNotSavedText });
    // A second list of the same run tells nobody again.
    EXPECT_FALSE(ApplyDownloadReport(a(), steps, deletes, false));
    EXPECT_EQ(m_prompt.shown().size(), 1);
    relay.resume();
    EXPECT_EQ(marks(b()), (QList<bool> { true, false }));
    EXPECT_EQ(marks(a()), (QList<bool> { true, false })) << "the station reconnects";
}

// The server stops while the card file is read: nothing of the file is
// stored and the message says so; a server back before the lines are
// stored takes them all on the connection made again.
struct ImportCut {
    const char* name;
    bool backBeforeTheCommit;
};

TEST_P(TwoStationsOnServer, ServerStoppedMidImport)
{
    for (const ImportCut c : { ImportCut { "StaysAway", false }, ImportCut { "BackBeforeTheCommit", true } }) {
        SCOPED_TRACE(c.name);
        testkit::LoopbackCut relay(m_two.serverOptions().port);
        ASSERT_TRUE(m_two.reopenFirstThrough(relay.port()));
        ASSERT_TRUE(b().Exec(QStringLiteral("delete from CardidNDoor"), {}));
        QString text = kCardCsvHeader + QStringLiteral("\r\n");
        const int lines = 1500;
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("1,1,%1,%2,名%1,,\r\n").arg(i).arg(5000 + i);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("in.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        bool cut = false;
        const CsvImportResult result = ImportCardCsv(a(), { 4, 4 }, path, [&](int, int) {
            if (cut)
                return;
            cut = true;
            relay.cut();
            if (c.backBeforeTheCommit)
                relay.resume();
        });
        ASSERT_TRUE(cut);
        relay.resume();
        const qsizetype stored = b().Query(QStringLiteral("select CardID from CardidNDoor")).size();
        if (c.backBeforeTheCommit) {
            EXPECT_TRUE(result.ok) << result.message.toStdString();
            EXPECT_EQ(stored, lines);
        } else {
            EXPECT_FALSE(result.ok);
            EXPECT_TRUE(result.message.startsWith(QStringLiteral("执行错误："))) << result.message.toStdString();
            EXPECT_TRUE(result.message.endsWith(QStringLiteral("已导入 0 行"))) << result.message.toStdString();
            EXPECT_EQ(stored, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, TwoStationsCards, ::testing::Values(SqlEngine::SQLite, SqlEngine::PostgreSQL),
    [](const auto& info) { return info.param == SqlEngine::SQLite ? "SQLite" : "PostgreSQL"; });

INSTANTIATE_TEST_SUITE_P(
    Engines, TwoStationsOnServer, ::testing::Values(SqlEngine::PostgreSQL), [](const auto&) { return "PostgreSQL"; });

} // namespace
} // namespace desk::test
