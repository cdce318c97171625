/*
 * Gives the reader tests a database of their own in a temporary folder, with helpers that insert
 * cards, building names and swipes directly through SQL. SetUp opens the file and upgrades its
 * schema, and must have run before a helper is called. A scripted prompt is installed for the
 * lifetime of the fixture.
 */
#pragma once

#include "data/DataModule.h"
#include "shell/Prompt.h"
#include "testkit/ScopedSeams.h"
#include "testkit/ScriptedPrompt.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace desk::testing_readers {

// A scratch station database made by the real schema code and upgrade.
class ReadersDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_db.open(m_dir.filePath(QStringLiteral("MyData.GRes"))).ok);
        m_db.UpgradeSchema();
    }
    // A failed ASSERT returns from this helper but not from the test that called it; the test goes
    // on and is still marked as failed.
    void addCard(int building, int unit, int room, const QString& card, const QString& name)
    {
        ASSERT_TRUE(m_db.Exec(QStringLiteral("insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing) "
                                             "values (:b, :u, :r, :c, :n)"),
            { { QStringLiteral("b"), building }, { QStringLiteral("u"), unit }, { QStringLiteral("r"), room },
                { QStringLiteral("c"), card }, { QStringLiteral("n"), name } }));
    }
    void nameBuilding(const QString& community, int building)
    {
        ASSERT_TRUE(m_db.Exec(QStringLiteral("insert into XiaoQuXinXi (XiaoQuMing, DongHao) values (:n, :b)"),
            { { QStringLiteral("n"), community }, { QStringLiteral("b"), building } }));
    }
    // Building, unit and room describe the card's holder, while trgBuilding and trgUnit are the
    // host that read the card; the two may differ. The holder's name is stored as the plain text
    // "Null", not as an SQL NULL.
    void addSwipe(const QString& card, const QDateTime& occur, int building, int unit, int room, int trgBuilding,
        int trgUnit, const QString& status = QStringLiteral("注册卡"))
    {
        ASSERT_TRUE(m_db.Exec(QStringLiteral("insert into HistReadCard (opt, occur, CardID, DongHao, DanYuanHao, "
                                             "FangHao, XinMing, trgDongHao, trgDanYuanHao) values (:o, :t, :c, :b, "
                                             ":u, :r, :n, :tb, :tu)"),
            { { QStringLiteral("o"), status }, { QStringLiteral("t"), occur }, { QStringLiteral("c"), card },
                { QStringLiteral("b"), building }, { QStringLiteral("u"), unit }, { QStringLiteral("r"), room },
                { QStringLiteral("n"), QStringLiteral("Null") }, { QStringLiteral("tb"), trgBuilding },
                { QStringLiteral("tu"), trgUnit } }));
    }

    ScriptedPrompt m_prompt;
    // Declared before the database, so it is destroyed after it and the folder is removed once the
    // database object is gone.
    QTemporaryDir m_dir;
    TDataModule1 m_db;
    // Declared after m_prompt, so it is destroyed first and does not outlive the prompt it refers
    // to.
    ScopedPrompt m_promptInstall { m_prompt };
};

} // namespace desk::testing_readers
