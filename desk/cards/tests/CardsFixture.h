/*
 * Gives each card test a fresh database in a temporary directory, with a scripted prompt installed
 * for the test's lifetime. SetUp opens and upgrades the database and then creates the logs; tests
 * work on m_db, plant authorisations with addDoor() and read results back through doors() and
 * logText().
 */
#pragma once

#include "cards/CardDoorState.h"
#include "data/DataModule.h"
#include "shell/Gbk.h"
#include "shell/LogFile.h"
#include "shell/Prompt.h"
#include "testkit/ScopedSeams.h"
#include "testkit/ScriptedPrompt.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace desk::testing_cards {

// A scratch station database made by the real schema code and upgrade, with
// its own operation and debug logs.
class CardsDb : public ::testing::Test {
protected:
    // gtest skips the test body when SetUp fails fatally, so no test runs on a database that did
    // not open.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_db.open(m_dir.filePath(QStringLiteral("MyData.GRes"))).ok);
        m_db.UpgradeSchema();
        m_opLog = std::make_unique<TssnRWLogFile>(m_dir.filePath(QStringLiteral("Log")));
        m_debugLog = std::make_unique<TssnRWLogFile>(m_dir.filePath(QStringLiteral("Debug")));
    }
    void addDoor(const QString& card, int building, int unit, bool delFlag, bool downloadFlag)
    {
        ASSERT_TRUE(m_db.Exec(QStringLiteral("insert into CardidNDoor (CardID, DongHao, DanYuanHao, DelFlag, "
                                             "DownloadFlag) values (:c, :b, :u, :d, :f)"),
            { { QStringLiteral("c"), card }, { QStringLiteral("b"), building }, { QStringLiteral("u"), unit },
                { QStringLiteral("d"), delFlag ? 1 : 0 }, { QStringLiteral("f"), downloadFlag ? 1 : 0 } }));
    }
    QList<CardDoorRow> doors(const QString& card) { return LoadCardDoors(m_db, card).rows; }

    static QString logText(const TssnRWLogFile& log)
    {
        QFile file(log.currentFile());
        return file.open(QIODevice::ReadOnly) ? fromGbk(file.readAll()) : QString();
    }

    ScriptedPrompt m_prompt;
    // Members are destroyed in reverse order, so the order here matters: the logs and m_db go
    // before the directory is removed, and m_promptInstall goes before m_prompt.
    QTemporaryDir m_dir;
    TDataModule1 m_db;
    std::unique_ptr<TssnRWLogFile> m_opLog;
    std::unique_ptr<TssnRWLogFile> m_debugLog;
    ScopedPrompt m_promptInstall { m_prompt };
};

} // namespace desk::testing_cards
