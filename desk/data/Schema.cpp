#include "Schema.h"

namespace desk {

using namespace Qt::StringLiterals;

QStringList BaseSchemaStatements()
{
    // Text columns carry no width: the engine stores any length. Yes/no
    // columns hold 0 or 1 and are never empty; dates are ISO text (see
    // SqlDialect.h).
    return {
        uR"(CREATE TABLE ZhuHuXinXi (
    Idx INTEGER PRIMARY KEY AUTOINCREMENT,
    UserCode TEXT,
    SwitchIdx INTEGER,
    DongHao INTEGER,
    DanYuanHao INTEGER,
    FangHao INTEGER,
    XinMing TEXT,
    GuHua TEXT,
    YiDongDianHua TEXT,
    BeiZhu TEXT,
    CardID TEXT))"_s,
        uR"(CREATE TABLE ZhuHuCard (
    idx INTEGER PRIMARY KEY AUTOINCREMENT,
    DongHao INTEGER,
    DanYuanHao INTEGER,
    FangHao INTEGER,
    CardID TEXT,
    XinMing TEXT,
    GuanXi TEXT,
    DianHua TEXT,
    BeiZhu TEXT,
    ExpDate TEXT))"_s,
        uR"(CREATE TABLE CardidNDoor (
    CardID TEXT,
    DongHao INTEGER,
    DanYuanHao INTEGER))"_s,
        uR"(CREATE TABLE DoorIP (
    Idx INTEGER PRIMARY KEY AUTOINCREMENT,
    IPAddr INTEGER,
    DongHao INTEGER,
    DanYuanHao INTEGER,
    BeiZhu TEXT))"_s,
        uR"(CREATE TABLE DefaultIP (
    Idx INTEGER PRIMARY KEY AUTOINCREMENT,
    SwitchIdx INTEGER,
    IP1 INTEGER,
    IP2 INTEGER,
    IP3 INTEGER,
    IP4 INTEGER,
    BeiZhu TEXT))"_s,
        uR"(CREATE TABLE Operator (
    Idx INTEGER PRIMARY KEY AUTOINCREMENT,
    OptCode TEXT,
    OptName TEXT,
    OptGroup TEXT,
    OptLevel INTEGER,
    Pw TEXT))"_s,
        uR"(CREATE TABLE CallDayHistory (
    idx INTEGER PRIMARY KEY AUTOINCREMENT,
    OptDate TEXT,
    OptType TEXT,
    DongHao INTEGER,
    DanYuanHao INTEGER,
    FangHao INTEGER,
    IPAddress INTEGER,
    PortName TEXT,
    UserName TEXT,
    Phone TEXT,
    Mobile TEXT))"_s,
        uR"(CREATE TABLE HistReadCard (
    idx INTEGER PRIMARY KEY AUTOINCREMENT,
    opt TEXT,
    occur TEXT,
    CardID TEXT,
    DongHao INTEGER,
    DanYuanHao INTEGER,
    FangHao INTEGER,
    XinMing TEXT,
    ExpDate TEXT))"_s,
        uR"(CREATE TABLE XiaoQuXinXi (
    idx INTEGER PRIMARY KEY AUTOINCREMENT,
    XiaoQuMing TEXT,
    DongHao INTEGER))"_s,
        uR"(CREATE TABLE CardList (
    idx INTEGER PRIMARY KEY AUTOINCREMENT,
    CardID TEXT))"_s,
        // Card look-ups by number, door-host and converter look-ups by
        // building and unit, and the history purges and lists by time.
        u"CREATE INDEX ixZhuHuCardCardID ON ZhuHuCard (CardID)"_s,
        u"CREATE INDEX ixZhuHuCardFlat ON ZhuHuCard (DongHao, DanYuanHao, FangHao)"_s,
        u"CREATE INDEX ixZhuHuXinXiCardID ON ZhuHuXinXi (CardID)"_s,
        u"CREATE INDEX ixZhuHuXinXiFlat ON ZhuHuXinXi (DongHao, DanYuanHao, FangHao)"_s,
        u"CREATE INDEX ixCardidNDoorCard ON CardidNDoor (CardID, DongHao, DanYuanHao)"_s,
        u"CREATE INDEX ixCardidNDoorDoor ON CardidNDoor (DongHao, DanYuanHao)"_s,
        u"CREATE INDEX ixDoorIPUnit ON DoorIP (DongHao, DanYuanHao)"_s,
        u"CREATE INDEX ixDefaultIPIP4 ON DefaultIP (IP4)"_s,
        u"CREATE INDEX ixOperatorCode ON Operator (OptCode)"_s,
        u"CREATE INDEX ixCallDayHistoryOptDate ON CallDayHistory (OptDate)"_s,
        u"CREATE INDEX ixHistReadCardOccur ON HistReadCard (occur)"_s,
    };
}

QList<UpgradeStep> UpgradeSteps()
{
    return {
        { u"CallDayHistory"_s, u"IsProcess"_s, u"alter table CallDayHistory  add   IsProcess   YesNo"_s, {} },
        { u"DoorIP"_s, u"DownloadStatus"_s, u"alter table DoorIP  add   DownloadStatus   YesNo"_s, {} },
        { u"CallDayHistory"_s, u"SavePic"_s, u"alter table CallDayHistory  add   SavePic   char(250)"_s, {} },
        { u"HistoryMessage"_s, QString(),
            u"CREATE   TABLE   HistoryMessage   (Idx   COUNTER   PRIMARY   KEY,occur   DATETIME, DongHao   INTEGER, DanYuanHao   INTEGER,FangHao   INTEGER,Message1 char(250),Message2 char(250),Message3 char(250))"_s,
            // The start-up purge deletes notices by time.
            { u"CREATE INDEX IF NOT EXISTS ixHistoryMessageOccur ON HistoryMessage (occur)"_s } },
        // Both columns in one statement; the first one tells whether it ran.
        { u"HistReadCard"_s, u"trgDongHao"_s,
            u"alter table HistReadCard  add   trgDongHao   short, trgDanYuanHao   short"_s, {} },
        { u"CardidNDoor"_s, u"delFlag"_s, u"alter table CardidNDoor  add   delFlag   YesNo, downloadflag   YesNo"_s,
            {} },
        // Every swipe record carries the card's expiry: without the column a
        // database from an older station refuses every swipe.
        { u"HistReadCard"_s, u"ExpDate"_s, u"alter table HistReadCard add ExpDate smalldatetime"_s, {} },
    };
}

QStringList BaseTableNames()
{
    return { u"ZhuHuXinXi"_s, u"ZhuHuCard"_s, u"CardidNDoor"_s, u"DoorIP"_s, u"DefaultIP"_s, u"Operator"_s,
        u"CallDayHistory"_s, u"HistReadCard"_s, u"XiaoQuXinXi"_s, u"CardList"_s };
}

QString InsertOperatorStatement()
{
    return u"insert into Operator (OptCode,OptName,OptGroup,OptLevel,Pw) values (:OptCode,:OptName,:OptGroup,:OptLevel,:Pw)"_s;
}

QStringList HistoryPurgeStatements(const QDate& cutoff)
{
    const QString d = cutoff.toString(u"yyyy/MM/dd"_s);
    return {
        u"delete from CallDayHistory where OptDate < datevalue('"_s + d + u"')"_s,
        u"delete from HistReadCard where Occur < datevalue('"_s + d + u"')"_s,
        u"delete from HistoryMessage where Occur < datevalue('"_s + d + u"')"_s,
    };
}

} // namespace desk
